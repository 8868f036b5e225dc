/*
 * Helpers without state of their own that pick UDP entries out of the link manager's configuration
 * list. A caller fetches the model once and passes it to the others, which take a null model as an
 * empty one.
 */
#include "DroviLinkLookup.h"

#include "LinkConfiguration.h"
#include "LinkManager.h"
#include "QmlObjectListModel.h"
#include "UDPLink.h"

namespace DroviLinkLookup {

QmlObjectListModel *configurationModel(const LinkManager *manager)
{
    if (!manager) {
        return nullptr;
    }
    // The property is looked up by name at run time, so renaming it in the manager would still
    // compile but make this return null.
    return qvariant_cast<QmlObjectListModel *>(manager->property("linkConfigurations"));
}

QList<UDPConfiguration *> udpConfigurations(QmlObjectListModel *model, bool includeForwarding)
{
    QList<UDPConfiguration *> found;
    if (!model) {
        return found;
    }
    for (int i = 0; i < model->count(); ++i) {
        auto *const config = qobject_cast<UDPConfiguration *>(model->get(i));
        if (config && (includeForwarding || !config->isForwarding())) {
            found.append(config);
        }
    }
    return found;
}

QList<UDPConfiguration *> udpConfigurationsOnPort(QmlObjectListModel *model, quint16 port)
{
    QList<UDPConfiguration *> found;
    for (UDPConfiguration *const config : udpConfigurations(model)) {
        if (config->localPort() == port) {
            found.append(config);
        }
    }
    return found;
}

bool modelContains(QmlObjectListModel *model, LinkConfiguration *config)
{
    return model && config && model->contains(config);
}

SharedLinkInterfacePtr liveLink(const LinkConfiguration *config)
{
    LinkManager *const manager = LinkManager::instance();
    // The configuration's raw link pointer serves just as a key; the caller receives the manager's
    // shared pointer.
    if (!config || !manager || !config->link()) {
        return SharedLinkInterfacePtr();
    }
    return manager->sharedLinkInterfacePointerForLink(config->link());
}

} // namespace DroviLinkLookup
