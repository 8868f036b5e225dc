#pragma once

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQmlIntegration/QtQmlIntegration>

/// State of the log viewer page that is not part of the log itself: which kind of log is open and
/// where, the grouped and naturally sorted field list of the fields panel with its open groups,
/// the fields chosen for plotting, and stable colours for field names and event types.
/// It reads no files; the page hands it the parser's field names.
class LogViewerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SourceType sourceType READ sourceType NOTIFY sourceTypeChanged)
    Q_PROPERTY(QString currentLogPath READ currentLogPath NOTIFY currentLogPathChanged)
    Q_PROPERTY(bool hasLoadedLog READ hasLoadedLog NOTIFY currentLogPathChanged)
    Q_PROPERTY(QStringList plottableFields READ plottableFields NOTIFY plottableFieldsChanged)
    Q_PROPERTY(QVariantList fieldRows READ fieldRows NOTIFY fieldRowsChanged)
    Q_PROPERTY(QStringList selectedFields READ selectedFields NOTIFY selectedFieldsChanged)

public:
    enum SourceType { None = 0, TLog = 1, Bin = 2, ULog = 3 };
    Q_ENUM(SourceType)

    explicit LogViewerController(QObject *parent = nullptr);

    SourceType sourceType() const { return _sourceType; }
    QString currentLogPath() const { return _currentLogPath; }
    bool hasLoadedLog() const { return !_currentLogPath.isEmpty(); }
    QStringList plottableFields() const { return _plottableFields; }
    QVariantList fieldRows() const { return _fieldRows; }
    QStringList selectedFields() const { return _selectedFields; }

    Q_INVOKABLE void clear();
    Q_INVOKABLE void openTLog(const QString &path);
    Q_INVOKABLE void openBinLog(const QString &path);
    Q_INVOKABLE void openULogFile(const QString &path);
    Q_INVOKABLE void setPlottableFields(const QStringList &fieldNames);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void toggleGroupExpanded(const QString &groupName);
    Q_INVOKABLE bool isGroupExpanded(const QString &groupName) const;
    Q_INVOKABLE void setFieldSelected(const QString &fieldName, bool selected);
    Q_INVOKABLE bool isFieldSelected(const QString &fieldName) const;
    Q_INVOKABLE QColor fieldColor(const QString &fieldName) const;
    Q_INVOKABLE QColor eventColor(const QString &eventType) const;

    /// Natural order: digit runs compare by length, then as text ("a.x2" before "a.x10").
    static bool naturalLessThan(const QString &a, const QString &b);
    /// Stable colour of a text: a 31-multiplier hash over its UTF-16 units picks one of ten colours.
    static QColor hashColor(const QString &key);

signals:
    void sourceTypeChanged();
    void currentLogPathChanged();
    void plottableFieldsChanged();
    void fieldRowsChanged();
    void selectedFieldsChanged();

private:
    void _setLog(SourceType sourceType, const QString &path);
    void _rebuildFieldRows();
    void _splitField(const QString &fieldName, QString &group, QString &shortName) const;

    SourceType _sourceType = None;
    QString _currentLogPath;
    QStringList _plottableFields;
    QVariantList _fieldRows;
    QStringList _selectedFields;
    QSet<QString> _expandedGroups;
};
