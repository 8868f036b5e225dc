#include "PX4ULogUtility.h"

MOX_LOGGING_CATEGORY(PX4ULogUtilityLog, "Utilities.PX4ULogUtility")

namespace PX4ULogUtility {

MessageHandler::MessageHandler(const QString &messageName, DataCallback callback, QString &errorMessage)
    : _messageName(messageName)
    , _callback(std::move(callback))
    , _errorMessage(errorMessage)
{
}

void MessageHandler::messageFormat(const ULogMessageFormatPtr &format)
{
    _allFormats.insert(format->name(), format);
    if (format->name() == _messageName) {
        _format = format;
    }
}

void MessageHandler::addLoggedMessage(const ULogSubscription &subscription)
{
    if (subscription.messageName == _messageName && _format) {
        _msgIds.insert(subscription.msgId);
    }
}

void MessageHandler::headerComplete()
{
    _headerComplete = true;
    if (_format) {
        QString error;
        // Resolved against every format of the log, so that nested formats are found; formats
        // that name each other or outgrow a message do not resolve.
        if (!_format->resolve(_allFormats, error)) {
            qCWarning(PX4ULogUtilityLog) << "Failed to resolve format" << _messageName << ":" << error;
            _unresolvedFormatError = QStringLiteral("Format %1 cannot be resolved: %2").arg(_messageName, error);
        }
    }
}

void MessageHandler::error(const QString &message, bool recoverable)
{
    if (!recoverable) {
        _hadFatalError = true;
    }
    if (!_errorMessage.isEmpty()) {
        _errorMessage += QStringLiteral(", ");
    }
    _errorMessage += message;
}

void MessageHandler::data(const ULogData &data)
{
    if (!_headerComplete || !_format || !_msgIds.contains(data.msgId)) {
        return;
    }
    // A record whose layout is unknown is no record: nothing of it can be read.
    if (!_unresolvedFormatError.isEmpty() || !_format->isResolved()) {
        ++_skippedRecords;
        return;
    }
    const ULogTypedDataView view(data, *_format);
    (void)_callback(view);
    if (view.hasError()) {
        qCWarning(PX4ULogUtilityLog) << "Failed to parse" << _messageName << ":" << view.errorString();
        qCDebug(PX4ULogUtilityLog) << "Available fields:" << _format->fieldNames();
    }
}

bool parseULog(const char *data, qint64 size, const QString &messageName, const DataCallback &callback, QString &errorMessage)
{
    errorMessage.clear();
    auto handler = std::make_shared<MessageHandler>(messageName, callback, errorMessage);
    ULogReader reader(handler);
    reader.readAll(data, size);

    if (handler->hadFatalError()) {
        errorMessage = QStringLiteral("Could not parse ULog");
        return false;
    }
    if (!handler->isHeaderComplete()) {
        errorMessage = QStringLiteral("Could not parse ULog header");
        return false;
    }
    if (!handler->unresolvedFormatError().isEmpty()) {
        // The wanted records were all skipped: the parse failed for the caller.
        errorMessage = handler->unresolvedFormatError();
        return false;
    }
    return true;
}

} // namespace PX4ULogUtility
