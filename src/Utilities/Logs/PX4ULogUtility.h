#pragma once

// Delivers every instance of one named message of a PX4 ULog file (held in memory) to a
// callback, as a typed view (for example the camera-capture records used for geotagging).

#include <QtCore/QHash>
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
    /// Empty unless the wanted message's format could not be resolved; its records are then
    /// skipped, and the text names the format and why.
    const QString &unresolvedFormatError() const { return _unresolvedFormatError; }
    int skippedRecords() const { return _skippedRecords; }

private:
    QString _messageName;
    DataCallback _callback;
    QString &_errorMessage;
    ULogMessageFormatPtr _format;
    QHash<QString, ULogMessageFormatPtr> _allFormats;
    QString _unresolvedFormatError;
    int _skippedRecords = 0;
    QSet<uint16_t> _msgIds;
    bool _hadFatalError = false;
    bool _headerComplete = false;
};

// Parses a whole ULog buffer; false with "Could not parse ULog header" or "Could not parse
// ULog" when the log is unusable, and false with "Format <name> cannot be resolved: ..." when
// the wanted message's format names unknown or circular formats or outgrows a message (none of
// its records is delivered then). On success `errorMessage` lists recoverable problems,
// comma-separated, or is empty.
bool parseULog(const char *data, qint64 size, const QString &messageName, const DataCallback &callback, QString &errorMessage);

} // namespace PX4ULogUtility
