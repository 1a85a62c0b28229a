#pragma once

#include <QLoggingCategory>

// Diagnostics of the local database ("norvo.db"), off by default. Never log stored values.
Q_DECLARE_LOGGING_CATEGORY(norvoDb)
