#include "ChatPageState.h"

#include "ChatDrafts.h"
#include "LinkPreviewFetcher.h"

#include "core/DeviceSettings.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "database/DatabaseError.h"
#include "database/DatabaseLog.h"
#include "database/UnsavedMessages.h"
#include "network/Api.h"
#include "network/NetException.h"
#include "network/NetUtils.h"
#include "network/ReplyLimit.h"
#include "network/Report.h"
#include "shell/MyApp.h"
#include "shell/NorvoLocalManager.h"
#include "shell/RouteObserver.h"
#include "shell/SaveFileChoice.h"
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
constexpr double tokenScale = 4000;
constexpr int promptRefreshDelay = 200; // ms after returning from the prompt editor

QString catalogueText(const char *key)
{
    return NorvoLocalManager::of().text(QString::fromLatin1(key));
}

std::optional<QString> parameter(const QVariantMap &params, const char *key)
{
    const QVariant value = params.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

bool isQuestion(const ChatMessage &message)
{
    return message.author.id == MessageBuilder::userId;
}

// A reply of the model, as the context keeps it: an agent message made as a reply carries its
// tips line (possibly ""); error and notice records carry none.
bool isModelReply(const ChatMessage &message)
{
    return !isQuestion(message) && message.metadata && message.metadata->contains("tips");
}

// A file name for the chat: characters no file system takes become "_".
QString fileNameFor(const QString &chatName, const QString &suffix)
{
    QString name = chatName.trimmed();
    for (QChar &c : name) {
        if (c < QChar(0x20) || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return (name.isEmpty() ? QStringLiteral("chat") : name) + QLatin1Char('.') + suffix;
}

} // namespace

ChatPageState::ChatPageState(QObject *parent)
    : QObject(parent)
{
    m_pendingRefresh.setSingleShot(true);
    m_pendingRefresh.setInterval(refreshInterval);
    connect(&m_pendingRefresh, &QTimer::timeout, this, &ChatPageState::refreshGrowingReply);
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(highlightMs);
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] {
        m_highlightedMessageId.clear();
        emit highlightChanged();
    });
    connect(&LinkPreviewFetcher::instance(), &LinkPreviewFetcher::fetched, this,
            [this](const QString &link, const QVariantMap &preview) {
                const QStringList waiting = m_previewWaiting.take(link);
                if (preview.isEmpty())
                    return; // the page gave no preview
                for (const QString &messageId : waiting)
                    previewDataFetched(messageId, preview);
            });
    connect(&UnsavedMessages::instance(), &UnsavedMessages::changed, this, &ChatPageState::unsavedChanged);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_messages, signal, this, &ChatPageState::updateConversationTools);
    connect(&m_messages, &QAbstractItemModel::modelReset, this, &ChatPageState::updateConversationTools);
    // A finished reply takes the place of the growing one under an id of its own.
    connect(&m_messages, &QAbstractItemModel::dataChanged, this, &ChatPageState::updateConversationTools);
    m_exportSlowTimer.setSingleShot(true);
    m_exportSlowTimer.setInterval(exportProgressDelayMs);
    connect(&m_exportSlowTimer, &QTimer::timeout, this, [this] {
        m_exportSlow = true;
        emit exportChanged();
    });
}

ChatPageState::~ChatPageState()
{
    keepPartialReply();
    // Leaving ends the exchange first: the cancellation below reports itself as a failure, which
    // is no failure of this chat and must not be stored as one.
    ++m_exchange;
    if (m_cancelToken)
        m_cancelToken->cancel();
    MyApp::routeObserver().unsubscribe(this);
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
    _maxTokens = parameter(m_params, "maxTokens").value_or(QStringLiteral("1000"));
    m_promptId = parameter(m_params, "promptId");
    bool isRowId = false;
    const qint64 focusRowId = parameter(m_params, "focusRowId").value_or(QString()).toLongLong(&isRowId);
    m_focusRowId = isRowId ? std::optional<qint64>(focusRowId) : std::nullopt;
    m_focusMsgId = parameter(m_params, "focusMsgId").value_or(QString());
    _messageProvider = std::make_unique<MessageProvider>(_chatUuid);
    m_modelSettings.setChatId(_chatUuid);
    _messageBuilder = std::make_unique<MessageBuilder>(_chatName);
    _promptProvider = std::make_unique<PromptProvider>();
}

void ChatPageState::start()
{
    if (!m_valid)
        return;
    XLoading::show();
    getPromptInfo();
    m_context = ChatRecord(m_prompt ? std::optional<QString>(m_prompt->promptContent) : std::nullopt);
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
    const auto isEntry = [](const ChatMessage &message) { return isQuestion(message) || isModelReply(message); };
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
        if (isQuestion(*it)) {
            questionSeen = true;
            m_context.addUserMessage(it->text, it->id);
        } else if (questionSeen && isModelReply(*it)) {
            m_context.addAssistantMessage(it->text, it->id);
        }
    }
}

void ChatPageState::updateConversationTools()
{
    const int questionRow = newestQuestionRow();
    const QString questionId = questionRow >= 0 ? m_messages.messages().at(questionRow).id : QString();
    const QString replyId = questionRow > 0 ? m_messages.newest().id : QString();
    if (questionId == m_newestQuestionId && replyId == m_newestReplyId)
        return;
    m_newestQuestionId = questionId;
    m_newestReplyId = replyId;
    if (!m_editingMessageId.isEmpty() && m_editingMessageId != questionId)
        cancelEditing();
    emit conversationToolsChanged();
}

int ChatPageState::newestQuestionRow() const
{
    const QList<ChatMessage> &shown = m_messages.messages();
    for (int row = 0; row < shown.size(); ++row) {
        if (isQuestion(shown.at(row)))
            return row;
    }
    return -1;
}

void ChatPageState::revealFocusedMessage()
{
    if (!m_focusRowId)
        return;
    // Pages come newest first; the page whose lowest row is at or below the message holds it.
    while (!m_noMoreHistory && !m_messages.isEmpty() && m_cursor > *m_focusRowId) {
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

void ChatPageState::_loadMessages()
{
    std::vector<ChatMessage> page;
    std::vector<ChatDetailData> rows;
    try {
        rows = _messageProvider->latestMessage();
        page = MessageProvider::messagesOf(rows);
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "messages not read:" << error.message();
        rows.clear();
    }
    // Messages the database refused are newer than every stored one.
    const std::vector<ChatMessage> waiting = UnsavedMessages::instance().waitingIn(_chatUuid);
    page.insert(page.begin(), waiting.begin(), waiting.end());
    if (rows.empty() && page.empty()) {
        m_cursor = 1;
        const bool hasDescription = m_prompt && !m_prompt->promptDesc.isNull();
        const QString welcome = hasDescription ? m_prompt->promptDesc : catalogueText("welcomeMessage");
        addMessage(_messageBuilder->agentReplyMsg(QString(), welcome), _buildShortMsg(welcome));
        return;
    }
    m_messages.appendOlder(QList<ChatMessage>(page.begin(), page.end()));
    m_cursor = rows.empty() ? 1 : rows.back().id;
}

void ChatPageState::loadMoreMessages()
{
    if (!m_valid || m_noMoreHistory)
        return;
    std::vector<ChatDetailData> rows;
    std::vector<ChatMessage> page;
    try {
        rows = _messageProvider->loadMoreMessage(m_cursor);
        page = MessageProvider::messagesOf(rows);
    } catch (const DatabaseError &) {
        return;
    }
    if (rows.empty()) {
        m_noMoreHistory = true;
        emit historyChanged();
        return;
    }
    m_messages.appendOlder(QList<ChatMessage>(page.begin(), page.end()));
    m_cursor = rows.back().id;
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

void ChatPageState::retrySaving()
{
    UnsavedMessages::instance().retry();
}

bool ChatPageState::unsavedBannerVisible() const
{
    return UnsavedMessages::instance().fault() != UnsavedMessages::Fault::none;
}

QString ChatPageState::unsavedBannerTitle() const
{
    return unsavedBannerVisible() ? catalogueText("storageNotSavingTitle") : QString();
}

QString ChatPageState::unsavedBannerReason() const
{
    const UnsavedMessages &unsaved = UnsavedMessages::instance();
    QString reason;
    switch (unsaved.fault()) {
    case UnsavedMessages::Fault::none:
        return {};
    case UnsavedMessages::Fault::readOnly:
        reason = catalogueText("storageReasonReadOnly");
        break;
    case UnsavedMessages::Fault::diskFull:
        reason = catalogueText("storageReasonDiskFull");
        break;
    case UnsavedMessages::Fault::unusable:
        reason = catalogueText("storageReasonUnusable");
        break;
    }
    return reason + QLatin1Char(' ') + catalogueText("storageWaitingCount").arg(unsaved.count());
}

QString ChatPageState::draft() const
{
    return ChatDrafts::instance().draft(_chatUuid);
}

void ChatPageState::setDraft(const QString &text)
{
    if (!m_valid || text == draft())
        return;
    ChatDrafts::instance().keep(_chatUuid, text);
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
    if (!m_editingMessageId.isEmpty()) {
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
    QGuiApplication::clipboard()->setText(growing ? m_reply->text : m_messages.messages().at(row).text);
    ToastUtil::show(catalogueText("messageCopied"));
    return true;
}

bool ChatPageState::copyNewestReply()
{
    for (const ChatMessage &message : m_messages.messages()) {
        if (!isQuestion(message))
            return copyMessage(message.id);
    }
    return false;
}

QString ChatPageState::startEditing(const QString &messageId)
{
    if (!m_valid || messageId.isEmpty() || messageId != m_newestQuestionId)
        return {};
    m_editingMessageId = messageId;
    emit editingChanged();
    return m_messages.messages().at(m_messages.rowOf(messageId)).text;
}

void ChatPageState::cancelEditing()
{
    if (m_editingMessageId.isEmpty())
        return;
    m_editingMessageId.clear();
    emit editingChanged();
}

void ChatPageState::resendEdited(const QString &text)
{
    const QString questionId = m_editingMessageId;
    cancelEditing();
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
    const int questionRow = newestQuestionRow();
    if (!m_valid || m_newestReplyId.isEmpty() || questionRow <= 0)
        return;
    const ChatMessage question = m_messages.messages().at(questionRow);
    if (m_sending)
        _stop(false);
    dropNewestMessages(newestQuestionRow());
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
    if (!m_editingMessageId.isEmpty()) {
        cancelEditing();
        return true;
    }
    return false;
}

void ChatPageState::exportChat(const QString &format)
{
    const std::optional<ChatExportFormat::Kind> kind = ChatExportFormat::kindNamed(format);
    if (!m_valid || !kind || exporting())
        return;
    const QString suffix = ChatExportFormat::fileSuffix(*kind);
    const QString filter = (*kind == ChatExportFormat::Kind::json ? QStringLiteral("JSON (*.") : QStringLiteral("Markdown (*."))
                           + suffix + QLatin1Char(')');
    SaveFileChoice::instance().ask(fileNameFor(_chatName, suffix), {filter}, this, [this, kind](const QString &path) {
        if (!path.isEmpty())
            startExport(*kind, path);
    });
}

void ChatPageState::startExport(ChatExportFormat::Kind kind, const QString &path)
{
    if (exporting())
        return;
    const std::optional<QString> prompt = m_prompt ? std::optional<QString>(m_prompt->promptContent) : std::nullopt;
    m_exporter = new ChatExporter(_chatUuid, ChatExportFormat(kind, {_chatUuid, _chatName, prompt}), path, this);
    connect(m_exporter, &ChatExporter::progressed, this, &ChatPageState::exportChanged);
    connect(m_exporter, &ChatExporter::finished, this,
            [this](const QString &file) { endExport(catalogueText("exportDone").arg(file)); });
    connect(m_exporter, &ChatExporter::failed, this,
            [this](const QString &reason) { endExport(catalogueText("exportFailed").arg(reason)); });
    m_exportSlow = false;
    m_exportSlowTimer.start();
    emit exportChanged();
    m_exporter->start();
}

void ChatPageState::endExport(const QString &toast)
{
    m_exportSlowTimer.stop();
    m_exporter->deleteLater(); // it is still reporting
    m_exporter = nullptr;
    m_exportSlow = false;
    emit exportChanged();
    ToastUtil::show(toast);
}

bool ChatPageState::desktopStyle() const
{
    return useDesktopStyle();
}

double ChatPageState::exportProgress() const
{
    if (!m_exporter || m_exporter->total() <= 0)
        return 0;
    return double(m_exporter->done()) / double(m_exporter->total());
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
    if (m_cancelToken)
        m_cancelToken->cancel(); // the earlier exchange, if any, no longer reaches the screen
    m_cancelToken = CancelToken::create();
    const int exchange = ++m_exchange;
    m_lastRoute = chooseChatRoute(ownKey, KVMemoryCache::instance().get());
    switch (*m_lastRoute) {
    case ChatRoute::direct:
        _sendMessageOriginStream(text, ownKey, exchange);
        break;
    case ChatRoute::singleReply:
        _sendMessage(uid, text, exchange);
        break;
    case ChatRoute::streamed:
        _sendMessageStream(uid, text, exchange);
        break;
    }
}

nlohmann::ordered_json ChatPageState::chatRequestBody(const QString &uid) const
{
    nlohmann::ordered_json body;
    body["selectRole"] = _chatName.toStdString();
    body["uid"] = uid.toStdString();
    body["messages"] = m_context.messagesJson();
    body["maxTokens"] = _maxTokens.toStdString();
    return body;
}

void ChatPageState::_sendMessageStream(const QString &uid, const QString &text, int exchange)
{
    NetUtils::sendMessageStream(chatRequestBody(uid), uid, streamHandlers(text, exchange, true), m_cancelToken);
}

void ChatPageState::_sendMessageOriginStream(const QString &text, const QString &key, int exchange)
{
    // Direct replies carry no tips line.
    Api::sendMessageOriginStream(m_context.messagesJson(), _maxTokens.toInt(), key, m_modelSettings.savedOptions(),
                                 streamHandlers(text, exchange, false), m_cancelToken);
}

NetUtils::StreamHandlers ChatPageState::streamHandlers(const QString &question, int exchange, bool withTips)
{
    auto progress = std::make_shared<ReplyProgress>();
    QPointer<ChatPageState> self(this);
    const auto isCurrent = [self, exchange] { return self && self->isCurrentExchange(exchange); };
    NetUtils::StreamHandlers handlers;
    handlers.onFragment = [self, isCurrent, progress](const QString &fragment) {
        if (isCurrent())
            self->handleFragment(progress, fragment);
    };
    handlers.onDone = [self, isCurrent, progress, withTips](qint64 tokens) {
        if (isCurrent())
            self->finishReply(*progress, withTips ? tipsLine(tokens) : QString());
    };
    handlers.onError = [self, isCurrent, progress, question](const std::exception_ptr &error) {
        if (isCurrent())
            self->failReply(*progress, question, error);
    };
    return handlers;
}

void ChatPageState::handleFragment(const std::shared_ptr<ReplyProgress> &progress, const QString &fragment)
{
    const qsizetype fragmentBytes = ReplyLimit::utf8Size(fragment);
    if (progress->bytes + fragmentBytes > ReplyLimit::maxBytes) {
        endOversizedReply(*progress);
        return;
    }
    progress->bytes += fragmentBytes;
    // Only this exchange's buffer grows; the screen's copy is taken at the paced refreshes, so
    // an append never copies the whole reply.
    progress->text += fragment;
    m_reply = progress;
    if (progress->firstFragment) {
        progress->firstFragment = false;
        setExchangeState(m_sending, true, m_retryVisible);
        addMessage(_messageBuilder->agentReplyMsg(QString(), progress->text), QString(), true);
        return;
    }
    // Every refresh waits for the timer, which starts only after the last refresh has ended: however
    // fast the fragments come and however long one refresh takes, the window gets to draw between
    // two refreshes, and a burst costs one refresh per interval, not one per fragment.
    if (!m_pendingRefresh.isActive())
        m_pendingRefresh.start();
}

void ChatPageState::refreshGrowingReply()
{
    m_pendingRefresh.stop();
    if (!isReplyArriving() || m_messages.isEmpty())
        return;
    ChatMessage growing = m_messages.newest();
    if (growing.text.size() == m_reply->text.size())
        return; // nothing new since the last refresh
    growing.text = m_reply->text;
    m_messages.replaceNewest(growing);
}

void ChatPageState::finishReply(ReplyProgress &progress, const QString &tips)
{
    m_pendingRefresh.stop();
    setExchangeState(false, false, m_retryVisible);
    if (progress.text.isEmpty())
        progress.text = catalogueText("replyEmptyMessages");
    const ChatMessage reply = _messageBuilder->agentReplyMsg(tips, progress.text);
    if (progress.firstFragment)
        m_messages.prepend(reply);
    else
        m_messages.replaceNewest(reply);
    m_context.addAssistantMessage(progress.text, reply.id);
    storeMessage(reply, _buildShortMsg(progress.text));
    m_reply.reset();
    ++m_exchange; // the reply is complete: later records of this exchange change nothing
    followNewest();
    requestLinkPreview(reply.id);
}

void ChatPageState::failReply(const ReplyProgress &progress, const QString &question, const std::exception_ptr &error)
{
    if (isReplyTooLarge(error)) {
        endOversizedReply(progress);
    } else if (!progress.text.isEmpty()) {
        _stop();
    } else {
        bool hasMessage = false;
        const QString message = errorMessage(error, &hasMessage);
        _sendError(hasMessage ? std::optional<QString>(message) : std::nullopt);
        setExchangeState(false, false, true);
        ++m_exchange;
    }
    tradeError(question, error);
}

void ChatPageState::endOversizedReply(const ReplyProgress &progress)
{
    // What arrived stays shown and stored; a notice after it says why the reply stopped, and the
    // transfer is dropped rather than read on.
    if (!progress.text.isEmpty())
        _stop();
    _sendError(catalogueText("replyTooLong"));
    if (m_cancelToken && !m_cancelToken->isCancelled())
        m_cancelToken->cancel();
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

void ChatPageState::_sendMessage(const QString &uid, const QString &text, int exchange)
{
    QPointer<ChatPageState> self(this);
    Api::sendMessage(
        chatRequestBody(uid), uid,
        [self, exchange, text](const ChatRes &reply) {
            if (self && self->isCurrentExchange(exchange))
                self->_sendSuccess(reply, text);
        },
        [self, exchange, text](const std::exception_ptr &error) {
            if (!self || !self->isCurrentExchange(exchange))
                return;
            bool hasMessage = false;
            const QString message = errorMessage(error, &hasMessage);
            self->_sendError(hasMessage ? std::optional<QString>(message) : std::nullopt);
            self->tradeError(text, error);
        });
}

void ChatPageState::_sendSuccess(const ChatRes &reply, const QString &question)
{
    Report::trade(question, reply.toString());
    ++m_exchange;
    setExchangeState(false, false, m_retryVisible);
    const QString content = reply.respContent.value_or(QString());
    if (!content.isEmpty()) {
        const ChatMessage answer =
            _messageBuilder->agentReplyMsg(tipsLine(reply.tokens.value_or(QString()).toLongLong()), content);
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

void ChatPageState::tradeError(const QString &question, const std::exception_ptr &error)
{
    QString extra;
    try {
        std::rethrow_exception(error);
    } catch (const NetException &netError) {
        extra = netError.message().value_or(netError.toString());
    } catch (const std::exception &other) {
        extra = QString::fromUtf8(other.what());
    } catch (...) {
        extra = QStringLiteral("unknown error");
    }
    Report::trade(question, QStringLiteral("error1"), extra);
}

void ChatPageState::stop()
{
    _stop();
}

void ChatPageState::_stop(bool showRetry)
{
    ++m_exchange;
    refreshGrowingReply();
    keepPartialReply();
    setExchangeState(false, false, showRetry);
    if (m_cancelToken && !m_cancelToken->isCancelled())
        m_cancelToken->cancel();
}

void ChatPageState::keepPartialReply()
{
    m_pendingRefresh.stop();
    if (isReplyArriving() && !m_messages.isEmpty()) {
        ChatMessage partial = m_messages.newest();
        partial.text = m_reply->text; // what arrived, also the fragments not yet shown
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
    if (m_messages.newest().author.id != MessageBuilder::userId)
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
    m_cursor = 1;
    m_noMoreHistory = false;
    emit historyChanged();
    _loadMessages();
}

double ChatPageState::sliderPosition() const
{
    return _maxTokens.toDouble() / tokenScale;
}

void ChatPageState::setSliderPosition(double position)
{
    if (position >= 0.1) {
        _maxTokens = QString::number(static_cast<qint64>(position * tokenScale));
    } else {
        _maxTokens = QStringLiteral("100");
        ToastUtil::show(catalogueText("maxTokensTips"));
    }
    emit maxTokensChanged();
}

void ChatPageState::saveMaxTokens()
{
    if (!m_valid)
        return;
    try {
        _messageProvider->saveMaxTokens(_maxTokens);
    } catch (const std::exception &) {
        // The value applies to this screen; the list keeps its stored one.
    }
    m_modelSettings.save();
    emit settingsSaved();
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
    if (message.author.id == MessageBuilder::userId)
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
    if (message.author.id == MessageBuilder::userId || message.previewData)
        return;
    const QString link = LinkPreviewFetcher::firstLink(message.text);
    if (link.isEmpty())
        return;
    LinkPreviewFetcher &fetcher = LinkPreviewFetcher::instance();
    const QVariantMap known = fetcher.cached(link);
    if (!known.isEmpty()) {
        previewDataFetched(messageId, known);
        return;
    }
    QStringList &waiting = m_previewWaiting[link];
    if (!waiting.contains(messageId))
        waiting.append(messageId);
    fetcher.fetch(link); // asks only once per address; a page known to give none ends here
    if (fetcher.cached(link).isEmpty() && !fetcher.isPending(link))
        m_previewWaiting.remove(link);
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
    if (text.isEmpty())
        return {};
    QString shortMsg = text.trimmed();
    shortMsg.remove(QLatin1Char('\n'));
    return shortMsg.left(100);
}

QString ChatPageState::tipsLine(qint64 tokens)
{
    return QString::number(tokens) + QStringLiteral(" tokens") + catalogueText("needContextTips");
}
