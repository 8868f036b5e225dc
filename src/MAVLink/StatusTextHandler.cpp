/*
 * Assembles STATUSTEXT frames into whole texts and keeps a separate list of formatted lines.
 * Unfinished texts wait in _chunkedTexts, at most one per component, until a terminated chunk, a
 * different id or the timer passes them to _emitText. That only emits a signal; nothing enters
 * _messages until a caller hands the text to handleHTMLEscapedTextMessage. Stored lines keep
 * placeholder markers that getText resolves from the read flag, so marking a line read changes its
 * look without formatting it again.
 */
#include "StatusTextHandler.h"

#include <QtCore/QTime>
#include <QtCore/QTimer>

#include <cstring>

MOX_LOGGING_CATEGORY(StatusTextHandlerLog, "MAVLink.StatusTextHandler")

QString StatusText::getText() const
{
    QString result = formattedText;
    result.replace(QStringLiteral("<#U>"), read ? QString() : QStringLiteral("<b>"));
    result.replace(QStringLiteral("</#U>"), read ? QString() : QStringLiteral("</b>"));
    return result;
}

StatusTextHandler::StatusTextHandler(QObject *parent)
    : QObject(parent)
    , _chunkTimer(new QTimer(this))
{
    // One timer serves all components, and each non-final chunk restarts it, so the timeout counts
    // from the latest such chunk rather than the first.
    _chunkTimer->setSingleShot(true);
    _chunkTimer->setInterval(chunkTimeoutMs);
    (void) connect(_chunkTimer, &QTimer::timeout, this, &StatusTextHandler::_chunkedStatusTextTimeout);
}

StatusTextHandler::~StatusTextHandler()
{
    clearMessages();
}

void StatusTextHandler::mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_STATUSTEXT) {
        return;
    }
    // A payload shortened on the wire reads as zeros beyond its end.
    uint8_t payload[54] = {};
    std::memcpy(payload, _MAV_PAYLOAD(&message), std::min<size_t>(message.len, sizeof(payload)));
    const int severity = payload[0];
    const char *textBytes = reinterpret_cast<const char *>(payload + 1);
    // The text field needs no terminating zero when it fills all 50 bytes, so the length is
    // bounded here. A full field means that more chunks may follow; a shorter one ends the text.
    const size_t textLength = strnlen(textBytes, 50);
    const bool terminated = textLength < 50;
    const QByteArray text(textBytes, static_cast<qsizetype>(textLength));
    // The id is little-endian: bytes 0x34 0x12 give 0x1234. Zero marks a text that fits in one
    // message.
    const uint16_t id = static_cast<uint16_t>(payload[51] | (payload[52] << 8));
    const uint8_t chunkSeq = payload[53];
    const int compId = message.compid;

    const auto existing = _chunkedTexts.find(compId);
    if (existing != _chunkedTexts.end() && existing->second.id != id) {
        // That text will never be continued.
        existing->second.chunks.append(std::nullopt);
        // The old text must leave before the new one takes the component's only slot. The call
        // erases the entry, so the iterator above is dead afterwards and the map is searched again
        // below.
        _emitText(compId);
    }

    if (id != 0) {
        auto it = _chunkedTexts.find(compId);
        if (it == _chunkedTexts.end()) {
            ChunkedStatusText chunked;
            chunked.id = id;
            // The first chunk to arrive sets the severity; that of later chunks is ignored.
            chunked.severity = severity;
            it = _chunkedTexts.emplace(compId, std::move(chunked)).first;
        }
        QList<std::optional<QByteArray>> &chunks = it->second.chunks;
        // Skipped sequence numbers become empty slots: after chunk 0 "abc", chunk 2 "xyz" grows
        // the list to three and the text reads "abc ... xyz".
        while (chunks.size() <= chunkSeq) {
            chunks.append(std::nullopt);
        }
        chunks[chunkSeq] = text;
        _chunkTimer->start();
    } else {
        ChunkedStatusText single;
        single.severity = severity;
        single.chunks.append(text);
        _chunkedTexts[compId] = std::move(single);
    }

    if (id == 0 || terminated) {
        _chunkTimer->stop();
        _emitText(compId);
    }
}

void StatusTextHandler::_emitText(int compId)
{
    const auto it = _chunkedTexts.find(compId);
    if (it == _chunkedTexts.end()) {
        return;
    }
    QString result;
    // Bytes of adjacent chunks are joined before decoding, because a multi-byte UTF-8 character
    // can be split across two chunks.
    QByteArray collected;
    for (const std::optional<QByteArray> &chunk : std::as_const(it->second.chunks)) {
        if (chunk) {
            collected.append(*chunk);
            continue;
        }
        result += QString::fromUtf8(collected);
        collected.clear();
        //: Indicates missing chunk from chunked STATUS_TEXT
        result += tr(" ... ");
    }
    result += QString::fromUtf8(collected);
    // Severity is copied and the entry erased before the signal, so a slot that feeds in another
    // message finds no stale text for this component.
    const int severity = it->second.severity;
    _chunkedTexts.erase(it);
    emit textMessageReceived(static_cast<MAV_COMPONENT>(compId), static_cast<MAV_SEVERITY>(severity), result, QString());
}

void StatusTextHandler::_chunkedStatusTextTimeout()
{
    // Ids are gathered first because _emitText erases from the map, which would invalidate the
    // iterator of a loop running over it.
    std::vector<int> components;
    for (auto &entry : _chunkedTexts) {
        entry.second.chunks.append(std::nullopt);
        components.push_back(entry.first);
    }
    for (const int compId : components) {
        _emitText(compId);
    }
}

void StatusTextHandler::handleHTMLEscapedTextMessage(MAV_COMPONENT componentid, MAV_SEVERITY severity, const QString &text,
                                                     const QString &description)
{
    QString htmlText = text;
    htmlText.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    if (!description.isEmpty()) {
        QString htmlDescription = description;
        htmlDescription.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        htmlText += QStringLiteral("<br/><small><small>") + htmlDescription + QStringLiteral("</small></small>");
    }

    const int compId = static_cast<int>(componentid);
    // 251 is the initial value that means no text has been handled yet. Once a different component
    // appears, the flag stays set, and lines stored earlier keep their format without an id.
    if (_firstCompId == 251) {
        _firstCompId = compId;
    } else if (compId != _firstCompId) {
        _multiComponent = true;
    }

    const int level = static_cast<int>(severity);
    QString style;
    if (level >= 0 && level <= 3) {
        style = QStringLiteral("<#E>");
    } else if (level == 4 || level == 5) {
        style = QStringLiteral("<#I>");
    } else {
        style = QStringLiteral("<#N>");
    }

    QString severityName;
    switch (level) {
    case 0: severityName = tr("EMERGENCY"); break;
    case 1: severityName = tr("ALERT"); break;
    case 2: severityName = tr("Critical"); break;
    case 3: severityName = tr("Error"); break;
    case 4: severityName = tr("Warning"); break;
    case 5: severityName = tr("Notice"); break;
    case 6: severityName = tr("Info"); break;
    case 7: severityName = tr("Debug"); break;
    default:
        // An unknown severity is only logged; the line is still stored, with an empty severity
        // name and the "<#N>" style.
        qCWarning(StatusTextHandlerLog) << Q_FUNC_INFO << "Invalid MAV_SEVERITY";
        break;
    }

    const QString componentText = _multiComponent ? QStringLiteral("COMP:%1").arg(compId) : QString();
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    // The multi-argument arg() substitutes in one pass, so a "%1" inside the message text stays as
    // it is.
    const QString formattedText = QStringLiteral("<font style=\"%1\">%2[%3 %4] %5: %6%7</font><br/>")
                                      .arg(style, QStringLiteral("<#U>"), time, componentText, severityName, htmlText, QStringLiteral("</#U>"));

    _messages.push_back(std::make_unique<StatusText>(compId, level, text, formattedText));
    const StatusText &stored = *_messages.back();

    // Only the step from 0 to 1 changes whether unread messages exist; the count signal goes out
    // for each line.
    if (_unreadCount++ == 0) {
        emit hasUnreadMessagesChanged();
    }
    emit unreadMessageCountChanged();
    emit newFormattedMessage(stored.getText());

    if (level >= 0 && level <= 3) {
        ++_unreadCriticalCount;
        emit unreadCriticalMessageCountChanged();
        emit newErrorMessage(stored.text);
    } else if (level == 4 || level == 5) {
        ++_unreadWarningCount;
        emit unreadWarningMessageCountChanged();
    }
}

QString StatusTextHandler::formattedMessages() const
{
    QString result;
    for (auto it = _messages.crbegin(); it != _messages.crend(); ++it) {
        result += (*it)->getText();
    }
    return result;
}

// Touches just the two severity counters; the total unread count and the read flags stay as they
// are.
void StatusTextHandler::resetErrorLevelMessages()
{
    if (_unreadCriticalCount != 0) {
        _unreadCriticalCount = 0;
        emit unreadCriticalMessageCountChanged();
    }
    if (_unreadWarningCount != 0) {
        _unreadWarningCount = 0;
        emit unreadWarningMessageCountChanged();
    }
}

void StatusTextHandler::clearMessages()
{
    // Remembered before clearing, since a list of already read lines has no unread count yet its
    // removal must still be announced.
    const bool hadMessages = !_messages.empty();
    _messages.clear();
    resetErrorLevelMessages();
    if (_unreadCount != 0) {
        _unreadCount = 0;
        emit hasUnreadMessagesChanged();
        emit unreadMessageCountChanged();
    }
    if (hadMessages) {
        emit formattedMessagesChanged();
    }
}

void StatusTextHandler::markMessagesRead()
{
    // A zero count means every stored line is already read, as each new line raises it.
    if (_unreadCount == 0) {
        return;
    }
    for (const std::unique_ptr<StatusText> &message : _messages) {
        message->read = true;
    }
    _unreadCount = 0;
    emit hasUnreadMessagesChanged();
    emit unreadMessageCountChanged();
    resetErrorLevelMessages();
    // Needed although no line was added or removed: getText now returns the lines without bold.
    emit formattedMessagesChanged();
}
