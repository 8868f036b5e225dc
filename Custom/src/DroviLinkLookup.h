#pragma once

#include <QtCore/QList>

#include "LinkInterface.h"

class LinkConfiguration;
class LinkManager;
class QmlObjectListModel;
class UDPConfiguration;

/// Reading the link manager's configurations and live links the way the reruzaraz connection
/// panels need them.
namespace DroviLinkLookup {

/// The manager's list model of configurations (its "linkConfigurations" property); null when the
/// manager is gone or the property is not a list model.
QmlObjectListModel *configurationModel(const LinkManager *manager);

/// Every UDP configuration of the model, in model order; with `includeForwarding` false the
/// MAVLink forwarding configurations are left out.
QList<UDPConfiguration *> udpConfigurations(QmlObjectListModel *model, bool includeForwarding = true);

/// The UDP configurations of the model whose local port is `port`, in model order.
QList<UDPConfiguration *> udpConfigurationsOnPort(QmlObjectListModel *model, quint16 port);

/// Whether the model still lists the configuration.
bool modelContains(QmlObjectListModel *model, LinkConfiguration *config);

/// The live link of a configuration as the manager shares it; null when there is none.
SharedLinkInterfacePtr liveLink(const LinkConfiguration *config);

} // namespace DroviLinkLookup
