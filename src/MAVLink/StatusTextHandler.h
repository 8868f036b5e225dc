#pragma once

// Turns a vehicle's STATUSTEXT messages into the message list the operator reads: texts sent
// in several chunks are joined (a lost chunk shows as " ... "), each complete text goes to the
// owner through textMessageReceived, and the texts the owner hands back through
// handleHTMLEscapedTextMessage are kept as formatted rich-text lines with severity style, time
// and (once a second component spoke) the component id, with unread counters.
//
// Use from a vehicle: feed every STATUSTEXT of the vehicle's system to mavlinkMessageReceived;
// connect textMessageReceived to a filter that escapes the text for HTML and calls
// handleHTMLEscapedTextMessage for the texts to show; bind the counters and formattedMessages.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <map>
#include <memory>
#include <optional>

class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(StatusTextHandlerLog)

class StatusText
{
public:
    StatusText(int compId, int severity, const QString &text, const QString &formattedText)
        : compId(compId), severity(severity), text(text), formattedText(formattedText)
    {
    }

    /// The line to show: bold while unread, plain once read.
    QString getText() const;

    int compId = 0;
    int severity = 0;
    QString text;
    QString formattedText;
    bool read = false;
};

class StatusTextHandler : public QObject
{
    Q_OBJECT

public:
    explicit StatusTextHandler(QObject *parent = nullptr);
    ~StatusTextHandler() override;

    /// One STATUSTEXT of the handler's vehicle.
    void mavlinkMessageReceived(const mavlink_message_t &message);
    /// Stores and formats one accepted, HTML-escaped text.
    void handleHTMLEscapedTextMessage(MAV_COMPONENT componentid, MAV_SEVERITY severity, const QString &text, const QString &description);

    /// Every stored line, newest first.
    QString formattedMessages() const;
    int unreadCriticalMessageCount() const { return _unreadCriticalCount; }
    int unreadWarningMessageCount() const { return _unreadWarningCount; }
    int unreadMessageCount() const { return _unreadCount; }
    bool hasUnreadMessages() const { return _unreadCount != 0; }
    int messageCount() const { return static_cast<int>(_messages.size()); }

    void clearMessages();
    void markMessagesRead();
    void resetErrorLevelMessages();

    static constexpr int chunkTimeoutMs = 1000;

signals:
    void newFormattedMessage(const QString &message);
    void textMessageReceived(MAV_COMPONENT componentid, MAV_SEVERITY severity, const QString &text, const QString &description);
    void unreadCriticalMessageCountChanged();
    void unreadWarningMessageCountChanged();
    void hasUnreadMessagesChanged();
    void unreadMessageCountChanged();
    void formattedMessagesChanged();
    void newErrorMessage(const QString &message);

private slots:
    void _chunkedStatusTextTimeout();

private:
    struct ChunkedStatusText
    {
        uint16_t id = 0;
        int severity = 0;
        QList<std::optional<QByteArray>> chunks;
    };

    void _emitText(int compId);

    QTimer *_chunkTimer = nullptr;
    bool _multiComponent = false;
    int _firstCompId = 251;
    int _unreadCriticalCount = 0;
    int _unreadWarningCount = 0;
    int _unreadCount = 0;
    std::vector<std::unique_ptr<StatusText>> _messages;
    std::map<int, ChunkedStatusText> _chunkedTexts;
};
