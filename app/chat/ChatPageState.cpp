#include "ChatPageState.h"

#include "CatalogueText.h"
#include "ChatDrafts.h"
#include "LinkPreviewFetcher.h"
#include "MarkdownBlockModel.h"

#include "core/DeviceSettings.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "core/MemoryTrim.h"
#include "core/Platform.h"
#include "database/DatabaseError.h"
#include "database/DatabaseLog.h"
#include "database/UnsavedMessages.h"
#include "network/NetException.h"
#include "network/ReplyLimit.h"
#include "shell/MyApp.h"
#include "shell/RouteObserver.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPointer>

namespace {

constexpr int refreshInterval = 16; // ms from the end of one refresh of a growing reply to the next: a frame
constexpr int promptRefreshDelay = 200; // ms after returning from the prompt editor

std::optional<QString> parameter(const QVariantMap &params, const char *key)
{
    const QVariant value = params.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// A reply of the model, as the context keeps it: an agent message made as a reply carries its
// tips line (possibly ""); error and notice records carry none.
bool isModelReply(const ChatMessage &message)
{
    return !MessageBuilder::isQuestion(message) && message.metadata && message.metadata->contains("tips");
}

} // namespace

int ChatPageState::refreshIntervalFor(qsizetype textLength)
{
    const qsizetype frames = textLength / MarkdownBlockModel::newCutPerStep + 1;
    return int(std::min<qsizetype>(frames * refreshInterval, longestRefreshInterval));
}

ChatPageState::ChatPageState(QObject *parent)
    : QObject(parent)
{
    MemoryTrim::giveBackLargeBlocks(); // a reply's text can be megabytes, copied as it grows
    m_pendingRefresh.setSingleShot(true);
    m_pendingRefresh.setInterval(refreshInterval);
    connect(&m_pendingRefresh, &QTimer::timeout, this, &ChatPageState::refreshGrowingReply);
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(highlightMs);
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] {
        m_highlightedMessageId.clear();
        emit highlightChanged();
    });
    connect(&m_previews, &ReplyLinkPreviews::arrived, this, &ChatPageState::previewDataFetched);
    connect(&m_unsavedBanner, &UnsavedBanner::changed, this, &ChatPageState::unsavedChanged);
    connect(&m_editing, &MessageEditing::toolsChanged, this, &ChatPageState::conversationToolsChanged);
    connect(&m_editing, &MessageEditing::editingChanged, this, &ChatPageState::editingChanged);
    connect(&m_export, &ChatExportJob::changed, this, &ChatPageState::exportChanged);
    connect(&m_settings, &ChatSettings::maxTokensChanged, this, &ChatPageState::maxTokensChanged);
    connect(&m_settings, &ChatSettings::saved, this, &ChatPageState::settingsSaved);
}

ChatPageState::~ChatPageState()
{
    keepPartialReply();
    // Leaving ends the exchange first: the cancellation below reports itself as a failure, which
    // is no failure of this chat and must not be stored as one.
    ++m_exchange;
    if (m_route)
        m_route->cancel();
    MyApp::routeObserver().unsubscribe(this);
    MemoryTrim::instance().soon(); // the chat's messages, documents and delegates go with it
}

void ChatPageState::setParams(const QVariantMap &params)
{
    m_params = params;
    _init();
    emit paramsChanged();
}

void ChatPageState::setRouteKey(int key)
{
    m_routeKey = key;
    MyApp::routeObserver().subscribe(this, key, [this] {
        if (!m_returningFromPromptEditor)
            return;
        m_returningFromPromptEditor = false;
        getPromptInfo();
        QTimer::singleShot(promptRefreshDelay, this, &ChatPageState::promptChanged);
    });
    emit paramsChanged();
}

void ChatPageState::_init()
{
    const std::optional<QString> uuid = parameter(m_params, "uuid");
    const std::optional<QString> name = parameter(m_params, "chatName");
    m_valid = uuid && name;
    if (!m_valid) {
        emit closeRequested();
        return;
    }
    _chatUuid = *uuid;
    _chatName = *name;
    m_promptId = parameter(m_params, "promptId");
    bool isRowId = false;
    const qint64 focusRowId = parameter(m_params, "focusRowId").value_or(QString()).toLongLong(&isRowId);
    m_focusRowId = isRowId ? std::optional<qint64>(focusRowId) : std::nullopt;
    m_focusMsgId = parameter(m_params, "focusMsgId").value_or(QString());
    _messageProvider = std::make_unique<MessageProvider>(_chatUuid);
    m_pages = std::make_unique<MessagePages>(*_messageProvider);
    m_settings.open(_chatUuid, parameter(m_params, "maxTokens").value_or(QStringLiteral("1000")));
    _messageBuilder = std::make_unique<MessageBuilder>(_chatName);
    _promptProvider = std::make_unique<PromptProvider>();
}

void ChatPageState::start()
{
    if (!m_valid)
        return;
    XLoading::show();
    getPromptInfo();
    m_context = ChatRecord(promptContent());
    _loadMessages();
    if (DeviceSettings::instance().continuesAfterReopen())
        fillContextFromStore();
    revealFocusedMessage();
    XLoading::hide();
}

void ChatPageState::fillContextFromStore()
{
    // Newest first: the messages waiting to be stored, then the stored pages, until the context
    // would be full.
    std::vector<ChatMessage> newestFirst = UnsavedMessages::instance().waitingIn(_chatUuid);
    const auto isEntry = [](const ChatMessage &message) { return MessageBuilder::isQuestion(message) || isModelReply(message); };
    qsizetype entries = std::count_if(newestFirst.begin(), newestFirst.end(), isEntry);
    try {
        std::vector<ChatDetailData> rows = _messageProvider->latestMessage();
        while (!rows.empty() && entries < ChatRecord::limit) {
            for (ChatMessage &message : MessageProvider::messagesOf(rows)) {
                entries += isEntry(message) ? 1 : 0;
                newestFirst.push_back(std::move(message));
            }
            rows = _messageProvider->loadMoreMessage(rows.back().id);
        }
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "earlier messages not read for the context:" << error.message();
    }
    // Oldest first; a reply whose question is not among them (the welcome) has no place.
    bool questionSeen = false;
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
        if (MessageBuilder::isQuestion(*it)) {
            questionSeen = true;
            m_context.addUserMessage(it->text, it->id);
        } else if (questionSeen && isModelReply(*it)) {
            m_context.addAssistantMessage(it->text, it->id);
        }
    }
}

void ChatPageState::revealFocusedMessage()
{
    if (!m_focusRowId)
        return;
    // Pages come newest first; the page whose lowest row is at or below the message holds it.
    while (!m_pages->noMore() && !m_messages.isEmpty() && m_pages->cursor() > *m_focusRowId) {
        const int shown = m_messages.rowCount();
        loadMoreMessages();
        if (m_messages.rowCount() == shown)
            break; // a page that cannot be read stops the walk
    }
    const int row = m_messages.rowOf(m_focusMsgId);
    m_focusRowId.reset();
    if (row < 0)
        return; // deleted since the search ran
    m_highlightedMessageId = m_focusMsgId;
    emit highlightChanged();
    emit focusRequested(row);
    m_highlightTimer.start();
}

void ChatPageState::getPromptInfo()
{
    if (!m_promptId) {
        m_prompt.reset();
        return;
    }
    try {
        m_prompt = _promptProvider->getPromptById(*m_promptId);
    } catch (const DatabaseError &) {
        m_prompt.reset(); // the prompt cannot be read: the chat goes on without it
    }
    emit promptChanged();
}

QString ChatPageState::promptTitle() const
{
    return m_prompt ? m_prompt->promptTitle : QString();
}

std::optional<QString> ChatPageState::promptContent() const
{
    return m_prompt ? std::optional<QString>(m_prompt->promptContent) : std::nullopt;
}

void ChatPageState::_loadMessages()
{
    std::vector<ChatMessage> page = m_pages->newest();
    // Messages the database refused are newer than every stored one.
    const std::vector<ChatMessage> waiting = UnsavedMessages::instance().waitingIn(_chatUuid);
    page.insert(page.begin(), waiting.begin(), waiting.end());
    if (page.empty()) {
        const bool hasDescription = m_prompt && !m_prompt->promptDesc.isNull();
        const QString welcome = hasDescription ? m_prompt->promptDesc : catalogueText("welcomeMessage");
        addMessage(_messageBuilder->agentReplyMsg(QString(), welcome), _buildShortMsg(welcome));
        return;
    }
    m_messages.appendOlder(QList<ChatMessage>(page.begin(), page.end()));
}

void ChatPageState::loadMoreMessages()
{
    if (!m_valid || m_pages->noMore())
        return;
    const std::optional<std::vector<ChatMessage>> page = m_pages->older();
    if (!page)
        return; // the page cannot be read now; the next look at the top tries again
    if (page->empty()) {
        emit historyChanged();
        return;
    }
    m_messages.appendOlder(QList<ChatMessage>(page->begin(), page->end()));
}

void ChatPageState::topInView(bool inView)
{
    if (inView && !m_messages.isEmpty())
        loadMoreMessages();
}

void ChatPageState::addMessage(const ChatMessage &record, const QString &shortMsg, bool skipInsertDb)
{
    m_messages.prepend(record);
    if (!skipInsertDb)
        storeMessage(record, shortMsg);
}

void ChatPageState::storeMessage(const ChatMessage &record, const QString &shortMsg)
{
    // A refused store does not stop the exchange: the message waits in memory (the banner says
    // so) and is written with the next store that succeeds.
    UnsavedMessages::instance().store(_chatUuid, record, shortMsg);
}

QString ChatPageState::draft() const
{
    return ChatDrafts::instance().draft(_chatUuid);
}

void ChatPageState::setDraft(const QString &text)
{
    if (m_valid && ChatDrafts::instance().keep(_chatUuid, text))
        emit draftChanged();
}

void ChatPageState::newestInView(bool inView)
{
    if (inView == m_newestInView)
        return;
    m_newestInView = inView;
    emit newestInViewChanged();
}

void ChatPageState::jumpToLatest()
{
    emit jumpToBottom();
}

void ChatPageState::followNewest()
{
    if (m_newestInView)
        emit jumpToBottom();
}

void ChatPageState::send(const QString &text)
{
    if (!m_valid)
        return;
    if (m_editing.isEditing()) {
        resendEdited(text);
        return;
    }
    _handleSendPressed(text);
}

bool ChatPageState::copyMessage(const QString &messageId)
{
    const int row = m_messages.rowOf(messageId);
    if (row < 0)
        return false;
    // A reply still arriving is copied as far as it has arrived, not as far as it is drawn.
    const bool growing = row == 0 && isReplyArriving();
    QGuiApplication::clipboard()->setText(growing ? m_reply->text.view().toString() : m_messages.messages().at(row).text);
    ToastUtil::show(catalogueText("messageCopied"));
    return true;
}

bool ChatPageState::copyNewestReply()
{
    for (const ChatMessage &message : m_messages.messages()) {
        if (!MessageBuilder::isQuestion(message))
            return copyMessage(message.id);
    }
    return false;
}

QString ChatPageState::startEditing(const QString &messageId)
{
    return m_valid ? m_editing.start(messageId) : QString();
}

void ChatPageState::cancelEditing()
{
    m_editing.cancel();
}

void ChatPageState::resendEdited(const QString &text)
{
    const QString questionId = m_editing.finish();
    const int row = m_messages.rowOf(questionId);
    if (row >= 0) {
        if (m_sending)
            _stop(false);
        dropNewestMessages(row + 1);
        m_context.removeFrom(questionId);
    }
    _handleSendPressed(text);
}

void ChatPageState::regenerate()
{
    const int questionRow = m_editing.newestQuestionRow();
    if (!m_valid || m_editing.newestReplyId().isEmpty() || questionRow <= 0)
        return;
    const ChatMessage question = m_messages.messages().at(questionRow);
    if (m_sending)
        _stop(false);
    dropNewestMessages(m_editing.newestQuestionRow());
    // A question from before the chat was reopened is not in the context yet.
    if (!m_context.removeAfter(question.id))
        m_context.addUserMessage(question.text, question.id);
    _currentSendMessage = question.text;
    _handleSendPressed(question.text, true);
}

void ChatPageState::dropNewestMessages(int count)
{
    for (int i = 0; i < count && !m_messages.isEmpty(); ++i) {
        const QString id = m_messages.newest().id;
        UnsavedMessages::instance().forgetMessage(id);
        try {
            _messageProvider->removeLastMessageById(id);
        } catch (const DatabaseError &error) {
            // The screen and the context still drop it; the row shows again when the chat reopens.
            qCWarning(norvoDb) << "replaced message not deleted:" << error.message();
        }
        m_messages.removeNewest();
    }
}

bool ChatPageState::escape()
{
    if (m_stopVisible) {
        stop();
        return true;
    }
    if (m_editing.isEditing()) {
        cancelEditing();
        return true;
    }
    return false;
}

void ChatPageState::exportChat(const QString &format)
{
    if (m_valid)
        m_export.ask(format, {_chatUuid, _chatName, promptContent()});
}

bool ChatPageState::desktopStyle() const
{
    return useDesktopStyle();
}

void ChatPageState::_handleSendPressed(const QString &text, bool skipSend)
{
    _currentSendMessage = text;
    const QString uid = LoginManager::instance().getUserId();
    const QString ownKey = LoginManager::instance().getUsedChatGptKey();
    // Stop is offered at once: the wait for the first word can be long.
    setExchangeState(true, true, false, true);
    if (!skipSend) {
        const ChatMessage question = _messageBuilder->questionMsg(text);
        addMessage(question, _buildShortMsg(text));
        m_context.addUserMessage(text, question.id);
    }
    emit jumpToBottom(); // the user's own question: back to the newest message
    if (m_route)
        m_route->cancel(); // the earlier exchange, if any, no longer reaches the screen
    const int exchange = ++m_exchange;
    m_lastRoute = chooseChatRoute(ownKey, KVMemoryCache::instance().get());
    m_route = ReplyRoute::of(*m_lastRoute);
    m_route->start(replyRequest(text, uid, ownKey), replyCallbacks(exchange));
}

ReplyRequest ChatPageState::replyRequest(const QString &question, const QString &uid, const QString &ownKey) const
{
    ReplyRequest request;
    request.question = question;
    request.messages = m_context.messagesJson();
    request.uid = uid;
    request.chatName = _chatName;
    request.maxTokens = m_settings.maxTokens();
    request.ownKey = ownKey;
    if (m_lastRoute == ChatRoute::direct) // the chat's model settings are read only for the route that uses them
        request.options = m_settings.modelSettings().savedOptions();
    return request;
}

ReplyCallbacks ChatPageState::replyCallbacks(int exchange)
{
    auto progress = std::make_shared<ReplyProgress>();
    QPointer<ChatPageState> self(this);
    const auto isCurrent = [self, exchange] { return self && self->isCurrentExchange(exchange); };
    ReplyCallbacks callbacks;
    callbacks.onFragment = [self, isCurrent, progress](const QString &fragment) {
        if (isCurrent())
            self->handleFragment(progress, fragment);
    };
    callbacks.onDone = [self, isCurrent, progress](const ReplyCallbacks::End &end) {
        if (isCurrent())
            self->replyEnded(*progress, end);
    };
    callbacks.onError = [self, isCurrent, progress](const std::exception_ptr &error) {
        if (isCurrent())
            self->failReply(*progress, error);
    };
    return callbacks;
}

void ChatPageState::replyEnded(ReplyProgress &progress, const ReplyCallbacks::End &end)
{
    if (end.wholeText)
        _sendSuccess(*end.wholeText, end.tokens.value_or(0));
    else
        finishReply(progress, end.tokens ? tipsLine(*end.tokens) : QString()); // no count: no tips line
}

void ChatPageState::handleFragment(const std::shared_ptr<ReplyProgress> &progress, const QString &fragment)
{
    const qsizetype fragmentBytes = ReplyLimit::utf8Size(fragment);
    if (progress->bytes + fragmentBytes > ReplyLimit::maxBytes) {
        endOversizedReply(*progress);
        return;
    }
    progress->bytes += fragmentBytes;
    // The reply exists once: the screen reads this text in place, told at the paced refreshes.
    progress->text.append(fragment);
    m_reply = progress;
    if (progress->firstFragment) {
        progress->firstFragment = false;
        setExchangeState(m_sending, true, m_retryVisible);
        // The message takes its text once the reply is complete.
        addMessage(_messageBuilder->agentReplyMsg(QString(), QString()), QString(), true);
        m_messages.setGrowingNewest(&progress->text);
        progress->text.publish();
        return;
    }
    // Every refresh waits for the timer, which starts only after the last refresh has ended: however
    // fast the fragments come and however long one refresh takes, the window gets to draw between
    // two refreshes, and a burst costs one refresh per interval, not one per fragment.
    if (!m_pendingRefresh.isActive())
        m_pendingRefresh.start(refreshIntervalFor(progress->text.size()));
}

void ChatPageState::refreshGrowingReply()
{
    m_pendingRefresh.stop();
    if (isReplyArriving())
        m_reply->text.publish();
}

void ChatPageState::finishReply(ReplyProgress &progress, const QString &tips)
{
    m_pendingRefresh.stop();
    setExchangeState(false, false, m_retryVisible);
    // The screen takes the finished text over as it is; the message shares it.
    progress.text.finish();
    const QString text = progress.text.size() > 0 ? progress.text.finishedText() : catalogueText("replyEmptyMessages");
    const ChatMessage reply = _messageBuilder->agentReplyMsg(tips, text);
    if (progress.firstFragment) {
        m_messages.prepend(reply);
    } else {
        m_messages.setGrowingNewest(nullptr);
        m_messages.replaceNewest(reply);
    }
    m_context.addAssistantMessage(text, reply.id);
    storeMessage(reply, _buildShortMsg(text));
    m_reply.reset();
    ++m_exchange; // the reply is complete: later records of this exchange change nothing
    followNewest();
    requestLinkPreview(reply.id);
}

void ChatPageState::failReply(const ReplyProgress &progress, const std::exception_ptr &error)
{
    if (isReplyTooLarge(error)) {
        endOversizedReply(progress);
    } else if (progress.text.size() > 0) {
        _stop();
    } else {
        bool hasMessage = false;
        const QString message = errorMessage(error, &hasMessage);
        _sendError(hasMessage ? std::optional<QString>(message) : std::nullopt);
        setExchangeState(false, false, true);
        ++m_exchange;
    }
}

void ChatPageState::endOversizedReply(const ReplyProgress &progress)
{
    // What arrived stays shown and stored; a notice after it says why the reply stopped, and the
    // transfer is dropped rather than read on.
    if (progress.text.size() > 0)
        _stop();
    _sendError(catalogueText("replyTooLong"));
    if (m_route)
        m_route->cancel();
}

bool ChatPageState::isReplyTooLarge(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ReplyTooLargeError &) {
        return true;
    } catch (...) {
        return false;
    }
}

void ChatPageState::_sendSuccess(const QString &content, qint64 tokens)
{
    ++m_exchange;
    setExchangeState(false, false, m_retryVisible);
    if (!content.isEmpty()) {
        const ChatMessage answer = _messageBuilder->agentReplyMsg(tipsLine(tokens), content);
        addMessage(answer, _buildShortMsg(content));
        m_context.addAssistantMessage(content, answer.id);
        requestLinkPreview(answer.id);
    } else {
        _sendNullBackMessages(catalogueText("replyEmptyMessages"));
    }
    followNewest();
}

void ChatPageState::_sendNullBackMessages(const QString &text)
{
    setExchangeState(m_sending, m_stopVisible, true);
    addMessage(_messageBuilder->nullReplyMsg(text), _buildShortMsg(text));
}

void ChatPageState::_sendError(const std::optional<QString> &message)
{
    ++m_exchange;
    setExchangeState(false, false, true);
    const QString text = message.value_or(catalogueText("netError"));
    addMessage(_messageBuilder->errorReplyMsg(text), _buildShortMsg(text));
    followNewest();
}

QString ChatPageState::errorMessage(const std::exception_ptr &error, bool *hasMessage)
{
    *hasMessage = true;
    try {
        std::rethrow_exception(error);
    } catch (const NetException &netError) {
        switch (netError.code()) {
        case NetErrorType::internalError:
            *hasMessage = netError.message().has_value();
            return netError.message().value_or(QString());
        case NetErrorType::needLogin:
            return catalogueText("netError2");
        case NetErrorType::unknown:
            return catalogueText("netError");
        }
    } catch (...) {
    }
    return catalogueText("netError");
}

void ChatPageState::stop()
{
    _stop();
}

void ChatPageState::_stop(bool showRetry)
{
    ++m_exchange;
    keepPartialReply();
    setExchangeState(false, false, showRetry);
    if (m_route)
        m_route->cancel();
}

void ChatPageState::keepPartialReply()
{
    m_pendingRefresh.stop();
    if (isReplyArriving() && !m_messages.isEmpty()) {
        // What arrived, also the fragments not yet shown, is the message's text from now on.
        m_reply->text.finish();
        m_messages.setGrowingNewest(nullptr);
        ChatMessage partial = m_messages.newest();
        partial.text = m_reply->text.finishedText();
        m_messages.replaceNewest(partial);
        storeMessage(partial, _buildShortMsg(partial.text));
    }
    // Stored once: a later send, failure or leaving finds nothing left to keep.
    m_reply.reset();
}

void ChatPageState::retry()
{
    if (m_messages.isEmpty() || !_currentSendMessage)
        return;
    // A reply stopped before its first word left the question newest: it stays, and is asked again.
    if (!MessageBuilder::isQuestion(m_messages.newest()))
        dropNewestReply();
    m_reply.reset();
    _handleSendPressed(*_currentSendMessage, true);
}

void ChatPageState::dropNewestReply()
{
    const QString failedId = m_messages.newest().id;
    UnsavedMessages::instance().forgetMessage(failedId);
    try {
        _messageProvider->removeLastMessageById(failedId);
    } catch (const DatabaseError &) {
        // The record stays stored; the screen still drops it and sends again.
    }
    m_messages.removeNewest();
}

void ChatPageState::clearAllMessage()
{
    if (!m_valid)
        return;
    _stop(false);
    try {
        _messageProvider->clearAllMessage();
    } catch (const DatabaseError &) {
        return; // nothing was deleted: the screen keeps what it shows
    }
    UnsavedMessages::instance().forgetChat(_chatUuid);
    reset();
}

void ChatPageState::reset()
{
    m_reply.reset();
    m_context.clear();
    m_messages.clear();
    setExchangeState(false, m_stopVisible, m_retryVisible);
    _loadMessages(); // from the newest page again
    emit historyChanged();
}

void ChatPageState::saveMaxTokens()
{
    if (m_valid)
        m_settings.save(*_messageProvider);
}

void ChatPageState::openPromptEditor()
{
    m_returningFromPromptEditor = true;
    XRouter::router().push(QStringLiteral("addChangePromptsName"),
                           {{QStringLiteral("promptsId"), m_promptId.value_or(QString())}});
}

void ChatPageState::previewDataFetched(const QString &messageId, const QVariantMap &previewData)
{
    // The newest message is usually the reply that holds the link: it takes its preview as well.
    const int row = m_messages.rowOf(messageId);
    if (m_sending || row < 0)
        return;
    ChatMessage message = m_messages.messages().at(row);
    if (MessageBuilder::isQuestion(message))
        return;
    message.previewData = nlohmann::ordered_json::parse(
        QJsonDocument::fromVariant(previewData).toJson(QJsonDocument::Compact).toStdString());
    m_messages.replaceAt(row, message);
}

void ChatPageState::requestLinkPreview(const QString &messageId)
{
    const int row = m_messages.rowOf(messageId);
    if (m_sending || row < 0)
        return;
    const ChatMessage &message = m_messages.messages().at(row);
    if (MessageBuilder::isQuestion(message) || message.previewData)
        return;
    const QString link = LinkPreviewFetcher::firstLink(message.text);
    if (!link.isEmpty())
        m_previews.request(messageId, link);
}

void ChatPageState::setExchangeState(bool sending, bool stopVisible, bool retryVisible, bool thinking)
{
    if (sending == m_sending && stopVisible == m_stopVisible && retryVisible == m_retryVisible
        && thinking == m_thinking)
        return;
    m_sending = sending;
    m_stopVisible = stopVisible;
    m_retryVisible = retryVisible;
    m_thinking = thinking;
    emit exchangeStateChanged();
}

QString ChatPageState::_buildShortMsg(const QString &text)
{
    // The first 100 characters of the trimmed text that are no line feeds, taken from the text in
    // place: a reply can be megabytes, and a trimmed copy of it was one more whole copy.
    constexpr qsizetype length = 100;
    QString shortMsg;
    for (const QChar c : QStringView(text).trimmed()) {
        if (shortMsg.size() == length)
            break;
        if (c != QLatin1Char('\n'))
            shortMsg += c;
    }
    return shortMsg;
}

QString ChatPageState::tipsLine(qint64 tokens)
{
    return QString::number(tokens) + QStringLiteral(" tokens") + catalogueText("needContextTips");
}
