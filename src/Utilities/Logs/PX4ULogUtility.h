#pragma once

// Delivers every instance of one named message of a PX4 ULog file (held in memory) to a
// callback, as a typed view (for example the camera-capture records used for geotagging).

#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>

#include "MOXLoggingCategory.h"
#include "ULogReader.h"

MOX_DECLARE_LOGGING_CATEGORY(PX4ULogUtilityLog)

namespace PX4ULogUtility {

using DataCallback = std::function<bool(const ULogTypedDataView &sample)>;

class MessageHandler : public ULogDataHandler
{
public:
    MessageHandler(const QString &messageName, DataCallback callback, QString &errorMessage);

    void headerComplete() override;
    void error(const QString &message, bool recoverable) override;
    void messageFormat(const ULogMessageFormatPtr &format) override;
    void addLoggedMessage(const ULogSubscription &subscription) override;
    void data(const ULogData &data) override;

    bool hadFatalError() const { return _hadFatalError; }
    bool isHeaderComplete() const { return _headerComplete; }

private:
    QString _messageName;
    DataCallback _callback;
    QString &_errorMessage;
    ULogMessageFormatPtr _format;
    QSet<uint16_t> _msgIds;
    bool _hadFatalError = false;
    bool _headerComplete = false;
};

// Parses a whole ULog buffer; false with "Could not parse ULog header" or "Could not parse
// ULog" when the log is unusable. On success `errorMessage` lists recoverable problems,
// comma-separated, or is empty.
bool parseULog(const char *data, qint64 size, const QString &messageName, const DataCallback &callback, QString &errorMessage);

} // namespace PX4ULogUtility
