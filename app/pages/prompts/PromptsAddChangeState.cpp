/*
 * Drives the prompt editor page from its route parameters to its closing. setParams reads the
 * route's flags and fixes the mode. start then waits showDelay before filling the texts and asking
 * the view for the sheet, and the view hands the sheet's panel id back through sheetOpened. commit
 * checks the three texts and sends an add or a change; a change that succeeds first resynchronises
 * the local prompt store. The paths out go through closePage, either directly or when Dialogs
 * removes the sheet's panel, and m_closing keeps the route from being popped twice.
 */
#include "PromptsAddChangeState.h"

#include "core/Platform.h"
#include "database/DatabaseError.h"
#include "database/PromptProvider.h"
#include "network/Api.h"
#include "shell/DatabaseNotice.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QPointer>
#include <QTimer>

namespace {

// A missing key and a null value both give an empty string; any other value goes through
// QVariant::toString.
QString parameter(const QVariantMap &params, const char *key)
{
    const QVariant value = params.value(QString::fromLatin1(key));
    return value.isNull() ? QString() : value.toString();
}

} // namespace

PromptsAddChangeState::PromptsAddChangeState(QObject *parent) : QObject(parent), m_desktopStyle(useDesktopStyle())
{
    // Every panel removed from Dialogs reaches panelsRemoved, which then checks whether it was
    // this page's sheet.
    connect(&Dialogs::instance(), &QAbstractItemModel::rowsRemoved, this, &PromptsAddChangeState::panelsRemoved);
}

PromptsAddChangeState::~PromptsAddChangeState()
{
    // Disconnected first, so that closing the sheet below cannot reach panelsRemoved, and through
    // it closePage, on an object that is being destroyed.
    disconnect(&Dialogs::instance(), nullptr, this, nullptr);
    // The page went away with its sheet still up (its route was replaced): the sheet goes too.
    if (m_sheetId >= 0)
        Dialogs::instance().close(m_sheetId);
}

void PromptsAddChangeState::setParams(const QVariantMap &params)
{
    m_params = params;
    // Only the exact text "1" sets a flag; a missing, empty or other value leaves it false.
    m_isAdd = parameter(params, "isAdd") == QLatin1String("1");
    m_noUsed = parameter(params, "noUsed") == QLatin1String("1");
    m_promptsId = parameter(params, "promptsId");
    // isAdd wins over noUsed, so both set to "1" gives Add. Neither set gives Change, and start
    // then requires a promptsId for it.
    m_mode = m_isAdd ? Mode::Add : (m_noUsed ? Mode::View : Mode::Change);
    emit paramsChanged();
}

QString PromptsAddChangeState::heading() const
{
    NorvoLocalManager &texts = NorvoLocalManager::of();
    if (m_isAdd)
        return texts.addPromptAdd();
    return m_noUsed ? texts.addPromptLook() : texts.addPromptEdit();
}

QString PromptsAddChangeState::buttonText() const
{
    NorvoLocalManager &texts = NorvoLocalManager::of();
    return m_isAdd ? texts.addPromptBtn() : texts.addPromptBtnSave();
}

void PromptsAddChangeState::setActiveField(int field)
{
    // Values outside 0 to 3 and repeats are ignored, so activeFieldChanged fires only on a real
    // change.
    if (field < 0 || field > 3 || field == m_activeField)
        return;
    m_activeField = field;
    emit activeFieldChanged();
}

void PromptsAddChangeState::start()
{
    // A second call neither reschedules the sheet nor reads the texts again.
    if (m_started)
        return;
    m_started = true;
    // A change without an id has nothing to load or send. A toast is shown and the page closes
    // after dataErrorCloseDelay, without the sheet ever appearing.
    if (m_mode == Mode::Change && m_promptsId.isEmpty()) {
        ToastUtil::show(QStringLiteral("数据错误"));
        QTimer::singleShot(dataErrorCloseDelay, this, &PromptsAddChangeState::closePage);
        return;
    }
    QTimer::singleShot(showDelay, this, &PromptsAddChangeState::getData);
}

void PromptsAddChangeState::getData()
{
    // Add starts with empty fields; View and Change load theirs before the sheet is requested, so
    // the sheet opens already filled.
    if (!m_isAdd)
        setTextPro();
    emit showSheetRequested();
}

void PromptsAddChangeState::setTextPro()
{
    // A community prompt is not in the local store, so its texts come from the route parameters
    // that openCommunity pushed with the route.
    if (m_noUsed) {
        m_title = parameter(m_params, "promptTitle");
        m_desc = parameter(m_params, "promptDesc");
        m_content = parameter(m_params, "promptContent");
    } else {
        PromptInfo prompt;
        try {
            prompt = PromptProvider().getPromptById(m_promptsId);
        } catch (const DatabaseError &) {
            // Unreadable: the fields stay empty, as for a prompt that is not stored.
        }
        m_title = prompt.promptTitle;
        m_desc = prompt.promptDesc;
        m_content = prompt.promptContent;
    }
    emit textsChanged();
}

void PromptsAddChangeState::sheetOpened(int panelId)
{
    m_sheetId = panelId;
    emit sheetIdChanged();
}

void PromptsAddChangeState::panelsRemoved()
{
    // Returns when no sheet is known or the known sheet is still open. Only the removal of this
    // page's own panel clears the id and closes the page.
    if (m_sheetId < 0 || Dialogs::instance().isOpen(m_sheetId))
        return;
    m_sheetId = -1;
    emit sheetIdChanged();
    closePage();
}

void PromptsAddChangeState::closeSheet()
{
    // Before sheetOpened has reported an id, there is no panel to close, and the page closes
    // directly.
    if (m_sheetId >= 0)
        Dialogs::instance().close(m_sheetId); // closes the page when the panel is gone
    else
        closePage();
}

void PromptsAddChangeState::closePage()
{
    // panelsRemoved and closeSheet can both lead here during one closing; popRoute runs only once.
    if (m_closing)
        return;
    m_closing = true;
    XRouter::router().popRoute(m_routeKey);
}

void PromptsAddChangeState::commit(const QString &title, const QString &desc, const QString &content)
{
    // View mode is read-only, so the button does nothing there.
    if (m_noUsed)
        return;
    NorvoLocalManager &texts = NorvoLocalManager::of();
    // The texts are sent as typed: a title of one space is a title.
    if (title.isEmpty()) {
        ToastUtil::show(texts.addPromptTitlePlaceNull());
        return;
    }
    if (desc.isEmpty()) {
        ToastUtil::show(texts.addPromptDescPlaceNull());
        return;
    }
    if (content.isEmpty()) {
        ToastUtil::show(texts.addPromptContentPlaceNull());
        return;
    }
    // The mode decides the path, so Change sends the edit for m_promptsId.
    if (m_mode == Mode::Add)
        addPrompts(title, desc, content);
    else
        changePrompts(title, desc, content);
}

void PromptsAddChangeState::addPrompts(const QString &title, const QString &desc, const QString &content)
{
    // A prompt added now could not be stored, so it would never show: the notice comes instead.
    if (DatabaseNotice::showIfUnusable())
        return;
    XLoading::show();
    // The reply can arrive after the page is gone. The QPointer is null then, so only the overlay
    // and the toast are handled, and closeSheet is skipped.
    QPointer<PromptsAddChangeState> self(this);
    Api::addPrompts(title, desc, content, [self](std::optional<BaseModel> reply) {
        XLoading::hide();
        // An empty optional means no usable reply. Otherwise the service's own message is shown,
        // whatever its code.
        if (!reply) {
            ToastUtil::show(NorvoLocalManager::of().addPromptAddError());
            return;
        }
        ToastUtil::show(reply->respMsg);
        // The prompts screen refreshes its own list when this page has closed.
        if (reply->respCode == QLatin1String("1") && self)
            self->closeSheet();
    });
}

void PromptsAddChangeState::changePrompts(const QString &title, const QString &desc, const QString &content)
{
    XLoading::show();
    QPointer<PromptsAddChangeState> self(this);
    Api::changePrompts(title, desc, content, m_promptsId, [self](std::optional<BaseModel> reply) {
        XLoading::hide();
        if (!reply) {
            ToastUtil::show(NorvoLocalManager::of().addPromptEditError());
            return;
        }
        ToastUtil::show(reply->respMsg);
        // On success the sheet stays up until goSync has finished.
        if (reply->respCode == QLatin1String("1") && self)
            self->goSync();
    });
}

void PromptsAddChangeState::goSync()
{
    XLoading::show();
    QString timestamp;
    // The store's timestamp is the mark the synchronisation starts from. If the store cannot be
    // read, the page closes without synchronising.
    try {
        timestamp = PromptProvider().getTimestamp();
    } catch (const DatabaseError &) {
        XLoading::hide();
        closeSheet();
        return;
    }
    // The local list holds the changed prompt before the screen below is shown again (a chat
    // reloads its prompt from it).
    QPointer<PromptsAddChangeState> self(this);
    Api::syncPrompts(timestamp, [self](std::optional<PromptInfoModel> reply) {
        if (reply) {
            try {
                PromptProvider().syncPromptList2Db(*reply);
            } catch (const DatabaseError &) {
                // The merge was rolled back; the next synchronisation asks again from the old mark.
            }
        }
        // Reached with or without a reply, so the page closes in either case once the service has
        // answered.
        XLoading::hide();
        if (self)
            self->closeSheet();
    });
}
