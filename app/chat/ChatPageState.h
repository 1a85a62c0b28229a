#pragma once

#include "ChatExportJob.h"
#include "ChatMessageListModel.h"
#include "ChatRecord.h"
#include "ChatRoute.h"
#include "ChatSettings.h"
#include "GrowingText.h"
#include "MessageBuilder.h"
#include "MessageEditing.h"
#include "MessagePages.h"
#include "ReplyLinkPreviews.h"
#include "ReplyRoute.h"
#include "UnsavedBanner.h"
#include "database/MessageProvider.h"
#include "database/PromptProvider.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <memory>
#include <optional>

// The controller of one open chat: keeps the context, chooses the route of each question and
// decides what the screen shows while the route reports the reply (growing it, storing what was
// said), and offers stop, retry and clear. The routes talk to the model (ReplyRoute), MessagePages
// reads the stored history and ReplyLinkPreviews waits for the previews of linked pages.
class ChatPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(int routeKey READ routeKey WRITE setRouteKey NOTIFY paramsChanged)
    Q_PROPERTY(QString chatName READ chatName NOTIFY paramsChanged)
    Q_PROPERTY(QString maxTokens READ maxTokens NOTIFY maxTokensChanged)
    Q_PROPERTY(double sliderPosition READ sliderPosition NOTIFY maxTokensChanged)
    Q_PROPERTY(QString promptTitle READ promptTitle NOTIFY promptChanged)
    Q_PROPERTY(bool hasPrompt READ hasPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY exchangeStateChanged)
    Q_PROPERTY(bool stopVisible READ stopVisible NOTIFY exchangeStateChanged)
    Q_PROPERTY(bool retryVisible READ retryVisible NOTIFY exchangeStateChanged)
    // Between a send and the reply's first word: the reply's place shows that it is coming.
    Q_PROPERTY(bool thinking READ thinking NOTIFY exchangeStateChanged)
    // The newest message is out of view: a control offers to jump back to it.
    Q_PROPERTY(bool jumpToLatestVisible READ jumpToLatestVisible NOTIFY newestInViewChanged)
    // The unsent text of the message box, kept per chat while the program runs.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool noMoreHistory READ noMoreHistory NOTIFY historyChanged)
    Q_PROPERTY(QAbstractItemModel *messages READ messages CONSTANT)
    // The banner over the conversation while messages are not being saved: its two lines.
    Q_PROPERTY(bool unsavedBannerVisible READ unsavedBannerVisible NOTIFY unsavedChanged)
    Q_PROPERTY(QString unsavedBannerTitle READ unsavedBannerTitle NOTIFY unsavedChanged)
    Q_PROPERTY(QString unsavedBannerReason READ unsavedBannerReason NOTIFY unsavedChanged)
    Q_PROPERTY(ChatModelSettings *modelSettings READ modelSettings CONSTANT)
    Q_PROPERTY(QString highlightedMessageId READ highlightedMessageId NOTIFY highlightChanged)
    // The newest question, and the reply after it: the messages that can be edited and
    // regenerated ("" when there is none).
    Q_PROPERTY(QString newestQuestionId READ newestQuestionId NOTIFY conversationToolsChanged)
    Q_PROPERTY(QString newestReplyId READ newestReplyId NOTIFY conversationToolsChanged)
    // The question being edited in the message box ("" while none is).
    Q_PROPERTY(QString editingMessageId READ editingMessageId NOTIFY editingChanged)
    // Desktop style: the message actions show on hover; on phones a long press opens them.
    Q_PROPERTY(bool desktopStyle READ desktopStyle CONSTANT)
    // An export being written, its share done (0 to 1), and whether it has run long enough for
    // its progress to be shown.
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(double exportProgress READ exportProgress NOTIFY exportChanged)
    Q_PROPERTY(bool exportProgressVisible READ exportProgressVisible NOTIFY exportChanged)

public:
    explicit ChatPageState(QObject *parent = nullptr);
    ~ChatPageState() override;

    QVariantMap params() const { return m_params; }
    void setParams(const QVariantMap &params);
    int routeKey() const { return m_routeKey; }
    void setRouteKey(int key);

    QString chatName() const { return _chatName; }
    QString maxTokens() const { return m_settings.maxTokens(); }
    double sliderPosition() const { return m_settings.sliderPosition(); }
    QString promptTitle() const;
    bool hasPrompt() const { return m_prompt.has_value(); }
    bool sending() const { return m_sending; }
    bool stopVisible() const { return m_stopVisible; }
    bool retryVisible() const { return m_retryVisible; }
    bool thinking() const { return m_thinking; }
    bool jumpToLatestVisible() const { return !m_newestInView; }
    QString draft() const;
    void setDraft(const QString &text);
    bool noMoreHistory() const { return m_pages && m_pages->noMore(); }
    ChatMessageListModel *messages() { return &m_messages; }
    bool unsavedBannerVisible() const { return m_unsavedBanner.visible(); }
    QString unsavedBannerTitle() const { return m_unsavedBanner.title(); }
    QString unsavedBannerReason() const { return m_unsavedBanner.reason(); }
    ChatModelSettings *modelSettings() { return m_settings.modelSettings(); }
    // The message a search opened the chat at, while it is highlighted; "" otherwise.
    QString highlightedMessageId() const { return m_highlightedMessageId; }
    // How long that message stays highlighted.
    static constexpr int highlightMs = 2500;
    // How long a growing reply of `textLength` characters waits, from the end of one refresh to
    // the next, in ms. Each refresh has the screen cut what arrived since the last one; a long
    // reply is refreshed less often: about one block model step of text
    // (MarkdownBlockModel::newCutPerStep) a frame, as fast as the screen takes in new text anyway,
    // and still a few times a second.
    static int refreshIntervalFor(qsizetype textLength);
    static constexpr int longestRefreshInterval = 250;
    QString newestQuestionId() const { return m_editing.newestQuestionId(); }
    QString newestReplyId() const { return m_editing.newestReplyId(); }
    QString editingMessageId() const { return m_editing.editingMessageId(); }
    bool desktopStyle() const;
    bool exporting() const { return m_export.running(); }
    double exportProgress() const { return m_export.progress(); }
    bool exportProgressVisible() const { return m_export.progressVisible(); }
    const ChatRecord &context() const { return m_context; }
    // The route the last send took.
    std::optional<ChatRoute> lastRoute() const { return m_lastRoute; }

    // The screen's first frame: the prompt look-up, then the newest page of messages.
    Q_INVOKABLE void start();
    Q_INVOKABLE void loadMoreMessages();
    // The conversation tells whether its top, the oldest message shown, is in view: then the next
    // older page is loaded, until there is none.
    Q_INVOKABLE void topInView(bool inView);
    // The conversation tells whether its newest message is in view. A growing reply is followed
    // only then; a user who scrolled up stays where they are.
    Q_INVOKABLE void newestInView(bool inView);
    // The "jump to latest" control: back to the newest message, which is then followed again.
    Q_INVOKABLE void jumpToLatest();
    Q_INVOKABLE void send(const QString &text);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void retry();
    // Copies a shown message's text (its Markdown) to the system clipboard; false for an unknown id.
    Q_INVOKABLE bool copyMessage(const QString &messageId);
    // Copies the newest reply; false when there is none.
    Q_INVOKABLE bool copyNewestReply();
    // Starts editing the newest question: returns its text for the message box ("" for any other
    // message). The next send replaces it, and everything after it, with the edited text.
    Q_INVOKABLE QString startEditing(const QString &messageId);
    Q_INVOKABLE void cancelEditing();
    // Sends the newest question again in place of its reply, at any time: a reply still arriving
    // is stopped first. The old reply leaves the screen, the store and the context.
    Q_INVOKABLE void regenerate();
    // Escape: stops a reply that is arriving, otherwise leaves the edit. False when it did nothing.
    Q_INVOKABLE bool escape();
    // Exports the stored chat as "markdown" or "json" to a file the user chooses.
    Q_INVOKABLE void exportChat(const QString &format);
    // The confirmed clear action: stops the exchange, deletes the stored messages, starts afresh.
    Q_INVOKABLE void clearAllMessage();
    // The settings popup's slider, 0 to 1 of 4000 tokens.
    Q_INVOKABLE void setSliderPosition(double position) { m_settings.setSliderPosition(position); }
    // The popup's save action: the maximum token count, and the own-key model and temperature.
    Q_INVOKABLE void saveMaxTokens();
    Q_INVOKABLE void openPromptEditor();
    Q_INVOKABLE void previewDataFetched(const QString &messageId, const QVariantMap &previewData);
    // A shown agent reply that links to a web page gets that page's preview once it has been
    // fetched (at once when it is known already). Nothing happens while sending.
    Q_INVOKABLE void requestLinkPreview(const QString &messageId);
    // The banner's retry control: writes the messages kept in memory now.
    Q_INVOKABLE void retrySaving() { m_unsavedBanner.retry(); }

    // "" for an empty text; else trimmed, line feeds removed, at most the first 100 characters.
    static QString _buildShortMsg(const QString &text);
    // "<tokens> tokens" followed by the catalogue's context tip.
    static QString tipsLine(qint64 tokens);

signals:
    void paramsChanged();
    void maxTokensChanged();
    void promptChanged();
    void exchangeStateChanged();
    void historyChanged();
    // The parameters lack the chat id or name: the screen closes itself.
    void closeRequested();
    // Scroll the conversation to the newest message.
    void jumpToBottom();
    void settingsSaved();
    void unsavedChanged();
    // Scroll the conversation so that this row shows (a search result's message).
    void focusRequested(int row);
    void highlightChanged();
    void newestInViewChanged();
    void draftChanged();
    void conversationToolsChanged();
    void editingChanged();
    void exportChanged();

protected:
    // The reply in progress of one exchange. Protected so that a benchmark can feed a reply
    // straight into the controller, without a network in between.
    struct ReplyProgress {
        GrowingText text; // the screen reads it in place as it grows
        qsizetype bytes = 0; // the text's size in UTF-8, for the limit of one reply
        bool firstFragment = true;
    };
    void handleFragment(const std::shared_ptr<ReplyProgress> &progress, const QString &fragment);
    void finishReply(ReplyProgress &progress, const QString &tips);

private:

    void _init();
    // With the setting on, a reopened chat continues: the context is filled from the newest stored
    // questions and replies (error and notice records left out).
    void fillContextFromStore();
    // Removes the `count` newest messages from the screen and the store.
    void dropNewestMessages(int count);
    void resendEdited(const QString &text);
    void getPromptInfo();
    // The prompt's text, when the chat has one.
    std::optional<QString> promptContent() const;
    void _loadMessages();
    // Opened from a search result: loads pages back to the page holding that message, then asks
    // the view to show it and highlights it for a moment.
    void revealFocusedMessage();
    void addMessage(const ChatMessage &record, const QString &shortMsg, bool skipInsertDb = false);
    void _handleSendPressed(const QString &text, bool skipSend = false);
    // The whole reply of a route that answers at once, with the token count of its tips line.
    void _sendSuccess(const QString &content, qint64 tokens);
    void _sendError(const std::optional<QString> &message);
    void _sendNullBackMessages(const QString &text);
    void _stop(bool showRetry = true);
    // A reply that stops arriving (stopped, failed after fragments, or left) is stored as far as
    // it arrived, once.
    void keepPartialReply();
    // Takes the newest message, a failed or stopped reply, off the screen and out of the store.
    void dropNewestReply();
    void reset();

    ReplyRequest replyRequest(const QString &question, const QString &uid, const QString &ownKey) const;
    // The callbacks of one exchange; those of an exchange that is no longer current are ignored.
    ReplyCallbacks replyCallbacks(int exchange);
    void replyEnded(ReplyProgress &progress, const ReplyCallbacks::End &end);
    void failReply(const ReplyProgress &progress, const std::exception_ptr &error);
    void refreshGrowingReply();
    // A reply past the limit of one reply: its text so far stays, the exchange ends as an error
    // that says why, and the transfer is cancelled.
    void endOversizedReply(const ReplyProgress &progress);
    static bool isReplyTooLarge(const std::exception_ptr &error);

    bool isCurrentExchange(int exchange) const { return exchange == m_exchange; }
    bool isReplyArriving() const { return m_reply && m_reply->text.size() > 0; }
    void setExchangeState(bool sending, bool stopVisible, bool retryVisible, bool thinking = false);
    // Scrolls to the newest message after the conversation changed, when the user follows it.
    void followNewest();
    void storeMessage(const ChatMessage &record, const QString &shortMsg);
    static QString errorMessage(const std::exception_ptr &error, bool *hasMessage);

    QVariantMap m_params;
    int m_routeKey = -1;
    bool m_valid = false;
    QString _chatUuid;
    QString _chatName;
    std::optional<QString> m_promptId;
    std::optional<PromptInfo> m_prompt;
    ChatRecord m_context;
    std::unique_ptr<MessageProvider> _messageProvider;
    std::unique_ptr<MessageBuilder> _messageBuilder;
    std::unique_ptr<PromptProvider> _promptProvider;
    ChatMessageListModel m_messages;
    MessageEditing m_editing{m_messages};
    ChatSettings m_settings;
    std::unique_ptr<MessagePages> m_pages;
    bool m_sending = false;
    bool m_stopVisible = false;
    bool m_retryVisible = false;
    bool m_thinking = false;
    bool m_newestInView = true;
    std::shared_ptr<ReplyProgress> m_reply; // the reply in progress, as far as it has arrived
    std::unique_ptr<ReplyRoute> m_route; // the route of the newest exchange
    QTimer m_pendingRefresh; // shows the fragments that arrived since the last refresh, once a frame
    bool m_returningFromPromptEditor = false;
    std::optional<QString> _currentSendMessage;
    std::optional<ChatRoute> m_lastRoute;
    // Each send, stop and clear starts a new exchange number; callbacks of older exchanges are
    // ignored, so a stopped or cleared exchange cannot bring anything back on screen.
    int m_exchange = 0;
    std::optional<qint64> m_focusRowId;
    QString m_focusMsgId;
    QString m_highlightedMessageId;
    QTimer m_highlightTimer;
    ChatExportJob m_export{this}; // a child: the running export is among the screen's objects
    ReplyLinkPreviews m_previews;
    UnsavedBanner m_unsavedBanner;
};
