#include "DatabaseNotice.h"

#include "Dialogs.h"
#include "NorvoLocalManager.h"
#include "ToastUtil.h"

#include "core/LoginManager.h"
#include "database/DatabaseError.h"
#include "database/DatabaseLog.h"
#include "database/PromptProvider.h"
#include "database/StoreDatabase.h"
#include "database/UnsavedMessages.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"

#include <QDir>
#include <cstdio>

namespace {

int openNotice = 0; // the panel id of the notice on screen, 0 for none

std::optional<DatabaseFileProblem> currentProblem()
{
    try {
        return storeDatabase().fileProblem();
    } catch (const DatabaseError &) {
        return std::nullopt; // no database object yet: nothing to tell
    }
}

QString reason(const DatabaseFileProblem &problem)
{
    NorvoLocalManager &texts = NorvoLocalManager::of();
    switch (problem.kind) {
    case DatabaseFileProblem::Kind::folder:
        return texts.databaseReasonFolder();
    case DatabaseFileProblem::Kind::notADatabase:
        return texts.databaseReasonDamaged();
    case DatabaseFileProblem::Kind::newerVersion:
        return texts.databaseReasonNewer().arg(problem.detail);
    case DatabaseFileProblem::Kind::missingTable:
        return texts.databaseReasonMissingTable().arg(problem.detail);
    case DatabaseFileProblem::Kind::cannotOpen:
        return texts.databaseReasonCannotOpen().arg(problem.detail);
    }
    return {};
}

} // namespace

namespace DatabaseNotice {

QString message(const DatabaseFileProblem &problem)
{
    return NorvoLocalManager::of().databaseUnusableMessage().arg(QDir::toNativeSeparators(problem.path), reason(problem));
}

bool showIfUnusable()
{
    if (openNotice && Dialogs::instance().isOpen(openNotice))
        return true;
    const std::optional<DatabaseFileProblem> problem = currentProblem();
    if (!problem)
        return false;
    NorvoLocalManager &texts = NorvoLocalManager::of();
    openNotice = Dialogs::instance().showAlertDialog(texts.databaseUnusableTitle(), message(*problem),
                                                     texts.databaseKeepAside(), texts.databaseLeaveAsIs(), keepAside);
    return true;
}

bool reportToStandardError()
{
    const std::optional<DatabaseFileProblem> problem = currentProblem();
    if (!problem)
        return false;
    std::fprintf(stderr, "Norvo: %s\n", qPrintable(problem->describe()));
    std::fflush(stderr);
    return true;
}

void keepAside()
{
    openNotice = 0;
    NorvoLocalManager &texts = NorvoLocalManager::of();
    QString kept;
    try {
        kept = storeDatabase().keepAside();
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "database not kept aside:" << error.message();
        ToastUtil::show(texts.databaseKeepAsideFailed().arg(error.message()));
        return;
    }
    qCInfo(norvoDb) << "unusable database kept aside";
    ToastUtil::show(texts.databaseKeptAside().arg(QDir::toNativeSeparators(kept)));
    // Messages kept in memory meanwhile go into the fresh file, which fills from the service: the chat list synchronises from the start, the
    // desktop pane closes the chat of the old file, and the prompts come back.
    UnsavedMessages::instance().retry();
    if (LoginManager::instance().isUserLogin())
        PromptProvider().doSyncPrompts();
    EventBusUtil::getInstance().post(LoginEvent(LoginManager::instance().isUserLogin()));
}

} // namespace DatabaseNotice
