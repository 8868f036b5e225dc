#pragma once

#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QTranslator>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviTextCatalogLog)

/// The vendor's own translations: for each (context, English text) pair of the catalogue file it
/// answers with the Chinese text while the default locale's language is Chinese and with the
/// catalogue's English text otherwise. Pairs it does not hold fall through to the other
/// translators.
class DroviTextCatalog : public QTranslator
{
    Q_OBJECT

public:
    /// The compiled-in catalogue.
    static constexpr QLatin1StringView kResourcePath{":/json/Drovi.Texts.json"};

    explicit DroviTextCatalog(const QString &path = QString(kResourcePath));

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

    /// Number of (context, English) pairs loaded.
    qsizetype count() const { return _texts.size(); }

private:
    static QByteArray _key(QByteArrayView context, QByteArrayView english);
    void _load(const QString &path);

    /// Key: context, 0x04, English text (UTF-8). Value: (Chinese, English).
    QHash<QByteArray, QPair<QString, QString>> _texts;
};
