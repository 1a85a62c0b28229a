#pragma once

#include "DirectChatOptions.h"
#include "NetUtils.h"
#include "models/AddChatModel.h"
#include "models/AppConfig.h"
#include "models/BaseModel.h"
#include "models/ChatRes.h"
#include "models/CommunityPromptInfoModel.h"
#include "models/PromptInfoModel.h"
#include "models/SyncChatListModel.h"
#include "models/UserInfoModel.h"

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

// The endpoints of the Norvo service. Each function posts its arguments and calls `done` later, on
// the UI thread, with the reply model, or with nullopt when there is no result (transport failure,
// refusal by the service, unreadable reply). A reply saying that sign-in is needed signs the user
// out before nullopt is delivered. None of these functions throws.
class Api {
public:
    static void logOut(std::function<void(std::optional<BaseModel>)> done);
    static void getUserInfo(std::function<void(std::optional<UserInfoModel>)> done);
    // Either appleUserId/email (platform account) or netEmail/password is filled; the other pair is "".
    static void userLogin(const QString &appleUserId, const QString &email, const QString &netEmail,
                          const QString &password, std::function<void(std::optional<BaseModel>)> done);
    static void register_(const QString &netEmail, const QString &password, const QString &name,
                          std::function<void(std::optional<BaseModel>)> done);
    static void checkEmail(const QString &email, std::function<void(std::optional<BaseModel>)> done);
    static void forgetPassWordCode(const QString &netEmail, std::function<void(std::optional<BaseModel>)> done);
    static void checkEmailCode(const QString &netEmail, const QString &code,
                               std::function<void(std::optional<BaseModel>)> done);
    static void changePassword(const QString &netEmail, const QString &password,
                               std::function<void(std::optional<BaseModel>)> done);
    static void modifyUserName(const QString &name, std::function<void(std::optional<BaseModel>)> done);
    static void deleteAccount(std::function<void(std::optional<BaseModel>)> done);
    // type: "1" add, "0" delete.
    static void addOrDeleteAppKey(const QString &appkey, const QString &type,
                                  std::function<void(std::optional<BaseModel>)> done);
    // tokenUseType: "1" service tokens, "2" own key.
    static void changeTokenUseType(const QString &tokenUseType, std::function<void(std::optional<BaseModel>)> done);
    static void syncChatList(const QString &timestamp, std::function<void(std::optional<SyncChatListModel>)> done);
    // promptId is "" when the chat has no prompt.
    static void addChat(const QString &chatName, const QString &promptId,
                        std::function<void(std::optional<AddChatModel>)> done);
    static void deleteChat(const QString &chatId, std::function<void(std::optional<BaseModel>)> done);
    static void syncPrompts(const QString &timestamp, std::function<void(std::optional<PromptInfoModel>)> done);
    static void addPrompts(const QString &promptTitle, const QString &promptDesc, const QString &promptContent,
                           std::function<void(std::optional<BaseModel>)> done);
    static void changePrompts(const QString &promptTitle, const QString &promptDesc, const QString &promptContent,
                              const QString &promptId, std::function<void(std::optional<BaseModel>)> done);
    static void deletePrompts(const QString &promptId, std::function<void(std::optional<BaseModel>)> done);
    static void getCommunityPrompts(std::function<void(std::optional<CommunityPromptInfoModel>)> done);
    static void usedCommunityPrompts(const QString &promptId, std::function<void(std::optional<BaseModel>)> done);
    static void appConfig(std::function<void(std::optional<AppConfig>)> done);

    // Tests an OpenAI key with one GET of the usage path for `date` (local, "2024-03-05"): on
    // phones straight through a usable system proxy, otherwise (and when that fails) through the
    // host's native channel. Later, at most one callback runs: onInvalid with the reply's error
    // code and message when the service calls the key invalid or deactivated, or with the
    // channel's error code and "" when the exchange failed; onValid with the reply text for any
    // other completed reply. An empty `key` means the key in use.
    // When the user chose another OpenAI-compatible server, that server's model list decides
    // instead, through the app's HTTP client (UsageCheck::judgeModelsReply).
    static void getLeftToken(const QString &date, std::function<void(const QString &reply)> onValid,
                             std::function<void(const QString &code, const QString &message)> onInvalid,
                             const QString &key = {});

    // The single-reply chat: exactly one of the two callbacks runs, later; the error is the
    // NetException of the exchange (a reply asking for a new sign-in does not sign out here).
    static void sendMessage(const nlohmann::ordered_json &body, const QString &uid,
                            std::function<void(const ChatRes &reply)> onSuccess,
                            std::function<void(std::exception_ptr error)> onError);

    // The direct chat with the user's own OpenAI key: streams the chat-completions reply through
    // the app's HTTP client (Windows, or a usable proxy) or through the host's native channel.
    // Fragments arrive in order, then at most one of done (tokens 0) or error.
    // The request goes to the OpenAI-compatible server in use, with the chat's model and temperature.
    static void sendMessageOriginStream(const nlohmann::ordered_json &messages, int maxTokens, const QString &apiKey,
                                        const DirectChatOptions &options, NetUtils::StreamHandlers handlers,
                                        const std::shared_ptr<CancelToken> &cancelToken);
    // The JSON text of that request: "model", "messages", "max_tokens", then "temperature" only
    // when the chat sets one, then "stream" (true).
    static QByteArray directChatBody(const nlohmann::ordered_json &messages, int maxTokens,
                                     const DirectChatOptions &options);

private:
    // One POST of `args` to `path` whose payload is read with `fromJson`; `host` replaces the
    // service base address when not empty.
    template<typename Model>
    static void _doPost(Model (*fromJson)(const nlohmann::json &), const QString &path,
                        nlohmann::ordered_json args, std::function<void(std::optional<Model>)> done,
                        const QString &host = {});
};
