/*
 * Implements construction and destruction only; the constructor just stores the options pointer
 * and calls nothing on it.
 */
#include "MOXFlyViewOptions.h"

MOX_LOGGING_CATEGORY(MOXFlyViewOptionsLog, "API.MOXFlyViewOptions")

MOXFlyViewOptions::MOXFlyViewOptions(MOXOptions *options)
    : QObject(nullptr)
    , _options(options)
{
    qCDebug(MOXFlyViewOptionsLog) << this;
}

MOXFlyViewOptions::~MOXFlyViewOptions()
{
    qCDebug(MOXFlyViewOptionsLog) << this;
}
