/*
 * Declares the logging category for reporting which passive input source is chosen.
 */
#pragma once

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSProtocolsPassiveLog)
