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
        // Resolved against a table that holds only this format: field types are the basic ones.
        const QHash<QString, ULogMessageFormatPtr> formats{{_messageName, _format}};
        if (!_format->resolve(formats, error)) {
            qCWarning(PX4ULogUtilityLog) << "Failed to resolve format" << _messageName << ":" << error;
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
    return true;
}

} // namespace PX4ULogUtility
