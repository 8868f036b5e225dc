#pragma once

#include "MOXLoggingCategory.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>

MOX_DECLARE_LOGGING_CATEGORY(OnboardLogEntryLog)

/// One log stored on the vehicle as the Onboard Logs page shows it: its number in the list, size,
/// time, whether its details arrived, the operator's selection and a status text.
class MOXOnboardLogEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint id READ id NOTIFY idChanged)
    Q_PROPERTY(QDateTime time READ time NOTIFY timeChanged)
    Q_PROPERTY(uint size READ size NOTIFY sizeChanged)
    Q_PROPERTY(QString sizeStr READ sizeStr NOTIFY sizeChanged)
    Q_PROPERTY(bool received READ received NOTIFY receivedChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    MOXOnboardLogEntry(uint id, const QDateTime &time = QDateTime(), uint size = 0, bool received = false);
    ~MOXOnboardLogEntry() override;

    uint id() const { return _id; }
    QDateTime time() const { return _time; }
    uint size() const { return _size; }
    QString sizeStr() const;
    bool received() const { return _received; }
    bool selected() const { return _selected; }
    QString status() const { return _status; }
    /// The log's full path on the vehicle (FTP only).
    QString ftpPath() const { return _ftpPath; }

    void setId(uint id);
    void setTime(const QDateTime &time);
    void setSize(uint size);
    void setReceived(bool received);
    void setSelected(bool selected);
    void setStatus(const QString &status);
    /// Status of a running download: "<bytes so far> (<rate>/s)".
    void setTransferStatus(quint64 bytes, double bytesPerSecond);
    void setFtpPath(const QString &path) { _ftpPath = path; }

signals:
    void idChanged();
    void timeChanged();
    void sizeChanged();
    void receivedChanged();
    void selectedChanged();
    void statusChanged();

private:
    uint _id = 0;
    uint _size = 0;
    QDateTime _time;
    bool _received = false;
    bool _selected = false;
    QString _status = QStringLiteral("Pending");
    QString _ftpPath;
};
