#include "DatabaseLog.h"

Q_LOGGING_CATEGORY(norvoDb, "norvo.db", QtCriticalMsg)
