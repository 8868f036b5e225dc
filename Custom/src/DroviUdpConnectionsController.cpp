/*
 * Takes a port range through a fixed sequence: prepare checks it and records the configurations on
 * each port, apply creates the missing ones, and a timer then reports on each port. apply works
 * only from what prepare left behind, and refuses if the same range now gives a different list.
 * The stored batch read at construction is the reference that the settings must still match before
 * a write. Configurations are held by QPointer, so a deleted one reads as null. QML sees the state
 * through properties that share one changed signal.
 */
#include "DroviUdpConnectionsController.h"

#include <QtCore/QSettings>

#include "DroviLinkLookup.h"
#include "DroviRadioAddress.h"
#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "UDPLink.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(DroviUdpConnectionsControllerLog, "Drovi.DroviUdpConnectionsController")

const QString DroviUdpConnectionsController::lastBatchKey = QStringLiteral("DroviUdpConnections/lastBatch");
// Holds the link settings and the batch as they were before the first write; its presence prevents
// a second backup.
const QString DroviUdpConnectionsController::beforeFirstWriteKey = QStringLiteral("DroviUdpConnections/beforeFirstWrite");

namespace {

constexpr int kMaxUdpPort = 65535;
constexpr int kDefaultFirstPort = 14550;

const QString kVersion = QStringLiteral("version");
const QString kFirstPort = QStringLiteral("firstPort");
const QString kCount = QStringLiteral("count");
const QString kConnectNow = QStringLiteral("connectNow");
const QString kAutoConnect = QStringLiteral("autoConnect");

/// Every key under the saved link configurations with its value.
QVariantMap savedLinkSettings(QSettings &settings)
{
    QVariantMap values;
    settings.beginGroup(LinkManager::linkConfigurationsGroup);
    // Within the group allKeys lists nested keys too, named relative to it, so the saved names
    // lack the group prefix.
    for (const QString &key : settings.allKeys()) {
        values.insert(key, settings.value(key));
    }
    // The caller goes on using this QSettings object with full key names, so the group has to be
    // closed.
    settings.endGroup();
    return values;
}

} // namespace

// The options in the initialiser list stand until a valid stored batch replaces them. The timer is
// only set up here; apply starts it.
DroviUdpConnectionsController::DroviUdpConnectionsController(QObject *parent)
    : QObject(parent)
    , _linkManager(LinkManager::instance())
    , _lastOptions({{kFirstPort, kDefaultFirstPort}, {kCount, 1}, {kConnectNow, false}, {kAutoConnect, false}})
{
    _resultsTimer.setInterval(resultsIntervalMs);
    _readStoredBatch();
    (void) connect(&_resultsTimer, &QTimer::timeout, this, &DroviUdpConnectionsController::_refreshResults);
}

// Keeps the stored batch twice: _storedBatchValue follows later writes and serves the change
// check, while the initial pair stays as read, for the backup.
void DroviUdpConnectionsController::_readStoredBatch()
{
    QSettings settings;
    _batchPresent = settings.contains(lastBatchKey);
    _storedBatchValue = settings.value(lastBatchKey);
    _initialBatchPresent = _batchPresent;
    _initialBatchValue = _storedBatchValue;
    if (_batchPresent) {
        const QVariantMap stored = _storedBatchValue.toMap();
        const QVariant version = stored.value(kVersion);
        const std::optional<QVariantMap> options = checkOptions(stored);
        // Types are tested as well as values, so a version held as the text "1" is refused.
        // checkOptions does not look at the version, hence the test here.
        if ((_storedBatchValue.typeId() == QMetaType::QVariantMap) && (version.typeId() == QMetaType::Int) && (version.toInt() == 1) && options) {
            _lastOptions = *options;
        } else {
            // This flag makes apply refuse before it writes, so the data stays as found, and
            // _lastOptions keeps its defaults.
            _storedBatchValid = false;
            _message = tr("The saved UDP batch is unsupported or damaged. Its data was preserved; check it before creating connections.");
            qCWarning(DroviUdpConnectionsControllerLog) << "Stored UDP batch is unusable:" << _storedBatchValue;
        }
    }
    // A settings error blocks later writes too, even when no batch was found.
    if (settings.status() != QSettings::NoError) {
        _storedBatchValid = false;
    }
}

std::optional<QVariantMap> DroviUdpConnectionsController::checkOptions(const QVariantMap &options)
{
    const std::optional<int> firstPort = DroviRadioAddress::acceptedCount(options.value(kFirstPort), kMaxUdpPort);
    const std::optional<int> count = DroviRadioAddress::acceptedCount(options.value(kCount), maxListeners);
    const QVariant connectNow = options.value(kConnectNow);
    const QVariant autoConnect = options.value(kAutoConnect);
    // The last port is first + count - 1: 65520 with 16 listeners ends at 65535 and passes, 65521
    // ends at 65536 and fails. The two optionals are tested first, so they are not dereferenced
    // when empty. The switches must be real booleans, as toBool would also accept other types.
    if (!firstPort || !count || (*firstPort + *count - 1 > kMaxUdpPort) || (connectNow.typeId() != QMetaType::Bool) ||
        (autoConnect.typeId() != QMetaType::Bool)) {
        return std::nullopt;
    }
    // Built afresh, so further keys in the caller's map are dropped.
    return QVariantMap{{kVersion, 1}, {kFirstPort, *firstPort}, {kCount, *count}, {kConnectNow, connectNow.toBool()}, {kAutoConnect, autoConnect.toBool()}};
}

QVariantList DroviUdpConnectionsController::preview() const
{
    QVariantList rows;
    for (const Entry &entry : _previewEntries) {
        QStringList names;
        for (const QPointer<LinkConfiguration> &config : entry.configurations) {
            // A configuration deleted since prepare loses its name here, while "existing" stays as
            // prepared.
            if (config) {
                names.append(config->name());
            }
        }
        rows.append(QVariantMap{{QStringLiteral("port"), entry.port},
                                {QStringLiteral("existing"), !entry.configurations.isEmpty()},
                                {QStringLiteral("names"), names.join(QStringLiteral(", "))}});
    }
    return rows;
}

// Collects, for each port of the range, the UDP configurations now set to it: first port 14550
// with count 3 gives entries for 14550, 14551 and 14552. A free port keeps an empty list. No value
// means that the configuration model could not be had, which differs from a range with nothing on
// it.
std::optional<QList<DroviUdpConnectionsController::Entry>> DroviUdpConnectionsController::_buildEntries(const QVariantMap &options) const
{
    QmlObjectListModel *const model = DroviLinkLookup::configurationModel(_linkManager);
    if (!model) {
        return std::nullopt;
    }
    QList<Entry> entries;
    const int firstPort = options.value(kFirstPort).toInt();
    const int count = options.value(kCount).toInt();
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry.port = firstPort + i;
        for (UDPConfiguration *const config : DroviLinkLookup::udpConfigurationsOnPort(model, static_cast<quint16>(entry.port))) {
            entry.configurations.append(config);
        }
        entries.append(entry);
    }
    return entries;
}

bool DroviUdpConnectionsController::prepare(const QVariantMap &options)
{
    // The old preview goes first, so a refused range leaves nothing that canApply would still
    // offer.
    clearPreview();
    const std::optional<QVariantMap> normalised = checkOptions(options);
    if (!normalised) {
        _fail(tr("Enter 1–16 listeners and a first UDP port from 1 to 65535. The entire range must fit within 65535."));
        return false;
    }
    const std::optional<QList<Entry>> entries = _buildEntries(*normalised);
    if (!entries) {
        _fail(tr("The connection manager is unavailable."));
        return false;
    }
    // Non-empty prepared options mark a valid preview for canApply, apply and clearPreview.
    _preparedOptions = *normalised;
    _previewEntries = *entries;
    _message = tr("Review the ports below. Existing UDP configurations will be skipped without being changed or connected.");
    emit changed();
    return true;
}

void DroviUdpConnectionsController::clearPreview()
{
    // Without a preview this returns silently, so prepare can call it every time without a
    // needless signal.
    if (_preparedOptions.isEmpty()) {
        return;
    }
    _preparedOptions.clear();
    _previewEntries.clear();
    emit changed();
}

// Compares identity, not content: the same objects must stand on each port in the same order. A
// renamed configuration passes, while one added, deleted or moved to another port does not. Ports
// need no comparison, since both lists come from the same options.
bool DroviUdpConnectionsController::_sameConfigurations(const QList<Entry> &before, const QList<Entry> &now)
{
    if (before.size() != now.size()) {
        return false;
    }
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto &was = before.at(i).configurations;
        const auto &is = now.at(i).configurations;
        if (was.size() != is.size()) {
            return false;
        }
        for (qsizetype j = 0; j < was.size(); ++j) {
            if (was.at(j).data() != is.at(j).data()) {
                return false;
            }
        }
    }
    return true;
}

QString DroviUdpConnectionsController::_checkStoredBatchAndBackUp()
{
    QSettings settings;
    // Fetches what another QSettings object or process wrote, so the comparison below sees the
    // current value.
    settings.sync();
    const bool present = settings.contains(lastBatchKey);
    // Presence is compared separately because a missing key also reads as a value, an invalid
    // QVariant.
    if (!_storedBatchValid || (present != _batchPresent) || (settings.value(lastBatchKey) != _storedBatchValue)) {
        return tr("Saved batch settings changed or are unsupported. Reopen this page before creating connections; stored data was preserved.");
    }
    // An existing backup is left alone, so it goes on holding the link settings from before the
    // first batch.
    if (!settings.contains(beforeFirstWriteKey)) {
        const QVariantMap backup{{kVersion, 1},
                                 {QStringLiteral("linkSettings"), savedLinkSettings(settings)},
                                 {QStringLiteral("batchPresent"), _initialBatchPresent},
                                 {QStringLiteral("batchValue"), _initialBatchValue}};
        settings.setValue(beforeFirstWriteKey, backup);
        settings.sync();
    }
    // Covers both syncs. apply acts on the refusal before it adds a configuration.
    if (settings.status() != QSettings::NoError) {
        return tr("Could not back up connection settings. No connections were added.");
    }
    return QString();
}

QString DroviUdpConnectionsController::_uniqueConfigurationName(int port) const
{
    const QString base = tr("reruzaraz UDP %1").arg(port);
    QStringList taken;
    for (const SharedLinkConfigurationPtr &config : _linkManager->configurations()) {
        if (config) {
            taken.append(config->name());
        }
    }
    QString name = base;
    // Suffixes start at 2: if "reruzaraz UDP 14550" is taken, "reruzaraz UDP 14550 (2)" is tried
    // next, then "(3)". The taken names are finite, so the loop ends.
    for (int suffix = 2; taken.contains(name, Qt::CaseSensitive); ++suffix) {
        name = QStringLiteral("%1 (%2)").arg(base).arg(suffix);
    }
    return name;
}

bool DroviUdpConnectionsController::_writeLastBatch(const QVariantMap &batch)
{
    QSettings settings;
    settings.setValue(lastBatchKey, batch);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        return false;
    }
    // Success takes both a status without error and a stored value that reads back equal to the
    // batch.
    return settings.value(lastBatchKey) == QVariant(batch);
}

// All refusals come before the first configuration is added: no preview, changed range, blocked
// connections, changed or unsaved settings. A changed range drops the preview; the later refusals
// keep it, so apply can be tried again.
bool DroviUdpConnectionsController::apply()
{
    if (_preparedOptions.isEmpty() || !_linkManager) {
        _fail(tr("Preview the UDP port range before creating connections."));
        return false;
    }
    const std::optional<QList<Entry>> rebuilt = _buildEntries(_preparedOptions);
    if (!rebuilt || !_sameConfigurations(_previewEntries, *rebuilt)) {
        clearPreview();
        _fail(tr("Connections changed after preview. Preview the range again."));
        return false;
    }
    const QVariantMap options = _preparedOptions;
    const bool connectNow = options.value(kConnectNow).toBool();
    // Blocked connections stop the batch only when connecting was asked for; otherwise the
    // configurations can still be added.
    if (connectNow && _linkManager->connectionsBlocked()) {
        _fail(tr("New connections are currently suspended. No connections were added."));
        return false;
    }
    const QString refusal = _checkStoredBatchAndBackUp();
    if (!refusal.isEmpty()) {
        _fail(refusal);
        return false;
    }

    // Skipped ports stay in this list, so the results report on them too.
    _appliedEntries = *rebuilt;
    int added = 0;
    int skipped = 0;
    for (Entry &entry : _appliedEntries) {
        // With 14550 to 14553 requested and 14551 already configured, three ports are added and
        // one is skipped.
        if (!entry.configurations.isEmpty()) {
            ++skipped;
            continue;
        }
        auto *const config = new UDPConfiguration(_uniqueConfigurationName(entry.port));
        config->setLocalPort(static_cast<quint16>(entry.port));
        config->setDynamic(false);
        config->setAutoConnect(options.value(kAutoConnect).toBool());
        (void) _linkManager->addConfiguration(config);
        entry.configurations.append(config);
        entry.created = true;
        ++added;
    }
    // One save after the loop serves all new configurations; a run that only skipped ports needs
    // none.
    if (added > 0) {
        _linkManager->saveLinkConfigurationList();
    }

    // Starting from the stored map preserves keys this class does not know; the options overwrite
    // those it does.
    QVariantMap batch = _storedBatchValue.toMap();
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        batch.insert(it.key(), it.value());
    }
    const bool saved = _writeLastBatch(batch);
    _lastOptions = options;
    // Must be the merged map just written, because the next apply compares the settings with it.
    _storedBatchValue = batch;
    _batchPresent = true;
    clearPreview();

    // The configurations exist by now, so a failed save only skips connecting and makes later
    // apply calls refuse. The message is set before the closing signal, so listeners read the new
    // text even if the refresh changed no row.
    if (!saved) {
        qCWarning(DroviUdpConnectionsControllerLog) << "Could not save the UDP batch settings";
        _storedBatchValid = false;
        _refreshResults();
        _resultsTimer.start();
        _message = tr("Connections remain visible in the connection manager, but saving settings failed. No immediate listening was requested.");
        emit changed();
        return false;
    }

    for (Entry &entry : _appliedEntries) {
        // Connecting waits until the batch is saved. Skipped ports have created false and are left
        // as they are. connectRequested lets the refresh tell a listener that is not up from one
        // that was not asked for.
        if (entry.created && connectNow && !entry.configurations.isEmpty() && entry.configurations.constFirst()) {
            entry.connectRequested = true;
            (void) _linkManager->createConnectedLink(entry.configurations.constFirst().data());
        }
    }
    _message = tr("Added %1 UDP configurations; skipped %2 existing ports. Manage links in Aircraft Connections.").arg(added).arg(skipped);
    _resultsTimer.start();
    // Fills the results at once instead of after the first timer interval of 250 ms.
    _refreshResults();
    emit changed();
    return true;
}

void DroviUdpConnectionsController::_refreshResults()
{
    QmlObjectListModel *const model = DroviLinkLookup::configurationModel(_linkManager);
    QmlObjectListModel *const vehicles = MultiVehicleManager::instance()->vehicles();
    QVariantList rows;
    for (const Entry &entry : std::as_const(_appliedEntries)) {
        int present = 0;
        bool portChanged = false;
        bool listening = false;
        QStringList aircraftIds;
        for (const QPointer<LinkConfiguration> &config : entry.configurations) {
            // A configuration can still exist and yet have left the model; both cases count as
            // removed.
            if (!config || !DroviLinkLookup::modelContains(model, config)) {
                continue;
            }
            ++present;
            const auto *const udp = qobject_cast<const UDPConfiguration *>(config.data());
            // A configuration moved to another port still counts as present, but its link and
            // aircraft no longer belong to this row.
            if (!udp || (udp->localPort() != entry.port)) {
                portChanged = true;
                continue;
            }
            const SharedLinkInterfacePtr link = DroviLinkLookup::liveLink(config);
            if (!link || !link->isConnected()) {
                continue;
            }
            listening = true;
            for (int i = 0; vehicles && (i < vehicles->count()); ++i) {
                auto *const vehicle = qobject_cast<Vehicle *>(vehicles->get(i));
                if (!vehicle || !vehicle->vehicleLinkManager()) {
                    continue;
                }
                const VehicleLinkManager *const links = vehicle->vehicleLinkManager();
                const QString id = QString::number(vehicle->id());
                // An aircraft heard through two configurations of the same port is listed once.
                if (links->containsLink(link.get()) && !links->communicationLost() && !aircraftIds.contains(id)) {
                    aircraftIds.append(id);
                }
            }
        }
        QString status;
        // The first matching case wins: with one configuration listening and another moved away,
        // the row reports the changed port.
        if (portChanged) {
            status = tr("Configuration port changed; preview again");
        } else if (present == 0) {
            status = tr("Configuration removed");
        } else if (listening) {
            status = tr("Listening");
        } else if (entry.connectRequested) {
            status = tr("Not listening; check connection manager");
        } else {
            status = tr("Stopped");
        }
        rows.append(QVariantMap{{QStringLiteral("port"), entry.port},
                                {QStringLiteral("created"), entry.created},
                                {QStringLiteral("listening"), listening},
                                {QStringLiteral("status"), status},
                                {QStringLiteral("aircraftIds"), aircraftIds.join(QStringLiteral(", "))}});
    }
    // The signal is sent only when a row differs, so the repeated timer calls cause no QML updates
    // while nothing changes.
    if (rows != _results) {
        _results = rows;
        emit changed();
    }
}

void DroviUdpConnectionsController::_fail(const QString &message)
{
    _message = message;
    emit changed();
}
