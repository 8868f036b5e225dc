#pragma once

// Every source file logs under a category named after its folder and class, for example
// "Comms.UDPLink". The category object is created on first use; every category name is also
// entered into the category registry before main runs (see LoggingCategoryList.cpp), so the
// category manager lists it whether or not it has logged yet.
//
// Debug and info output start switched off (threshold warning); the category manager turns
// them on from the command line and the "LoggingFilters" settings.

#include <QtCore/QLoggingCategory>

#define MOX_DECLARE_LOGGING_CATEGORY(name) Q_DECLARE_LOGGING_CATEGORY(name)
#define MOX_LOGGING_CATEGORY(name, categoryName) Q_LOGGING_CATEGORY(name, categoryName, QtWarningMsg)
#define MOX_LOGGING_CATEGORY_INFO(name, categoryName) Q_LOGGING_CATEGORY(name, categoryName, QtInfoMsg)
