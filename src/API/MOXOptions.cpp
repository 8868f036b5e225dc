/*
 * Creates the default fly-view options together with the switches and lends them out.
 */
#include "MOXOptions.h"

#include "MOXFlyViewOptions.h"

MOX_LOGGING_CATEGORY(MOXOptionsLog, "API.MOXOptions")

MOXOptions::MOXOptions(QObject *parent)
    : QObject(parent)
    , _defaultFlyViewOptions(std::make_unique<MOXFlyViewOptions>(this))
{
    qCDebug(MOXOptionsLog) << this;
}

MOXOptions::~MOXOptions()
{
    qCDebug(MOXOptionsLog) << this;
}

MOXFlyViewOptions *MOXOptions::flyView() const
{
    // The caller must not delete this pointer.
    return _defaultFlyViewOptions.get();
}
