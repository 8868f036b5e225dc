#pragma once

// Translation of component metadata JSON. The vehicle's translation summary names, per locale, a
// Qt Linguist TS file; the file of the system's locale is downloaded, its translations read, and
// the attributes that the metadata's own "translation" object lists are replaced in a translated
// copy of the metadata file.
//
// The TS reader and the JSON walker are static and need no network, so they can be used alone.

#include "MOXLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QString>

class MOXCachedFileDownload;

MOX_DECLARE_LOGGING_CATEGORY(ComponentInformationTranslationLog)

class ComponentInformationTranslation : public QObject
{
    Q_OBJECT

public:
    /// Translated copies and decompressed TS files are written into workDirectory (the owner's
    /// private temporary folder).
    ComponentInformationTranslation(QObject *parent, MOXCachedFileDownload *cachedFileDownload, const QString &workDirectory);

    /// True when a TS download has started (the result follows with downloadComplete); false when
    /// nothing will be translated (English locale, no entry, download refused).
    bool downloadAndTranslate(const QString &summaryJsonFile, const QString &toTranslateJsonFile, const QString &label);
    QString getUrlFromSummaryJson(const QString &summaryJsonFile, const QString &locale, const QString &label);
    /// The path of the translated copy, or an empty string.
    QString translateJsonUsingTS(const QString &toTranslateJsonFile, const QString &tsFile);

    /// Test seam: the locale that decides the translation (default: the system's).
    void setLocaleName(const QString &localeName) { _localeName = localeName; }

    /// Context name to translation from a TS document; false with an error for broken XML.
    static bool readTranslations(const QByteArray &tsData, QHash<QString, QString> &translations, QString &errorString);
    /// The root object with the attributes its "translation" object names translated.
    static QJsonObject translateRoot(const QJsonObject &root, const QJsonObject &translation, const QHash<QString, QString> &translations);

signals:
    void downloadComplete(const QString &translatedJsonTempFile, const QString &errorMsg);

private slots:
    void onDownloadCompleted(bool success, const QString &localFile, const QString &errorMsg, bool fromCache);

private:
    MOXCachedFileDownload *_cachedFileDownload = nullptr;
    QString _workDirectory;
    QString _toTranslateJsonFile;
    QString _localeName;
    QMetaObject::Connection _downloadConnection;
};
