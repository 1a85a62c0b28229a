#include "Api.h"

#include "NetUtils.h"

namespace {

// A JSON object of string arguments, in the order given.
nlohmann::ordered_json arguments(std::initializer_list<std::pair<const char *, QString>> members)
{
    nlohmann::ordered_json args = nlohmann::ordered_json::object();
    for (const auto &[name, value] : members)
        args[name] = value.toStdString();
    return args;
}

} // namespace

template<typename Model>
void Api::_doPost(Model (*fromJson)(const nlohmann::json &), const QString &path, nlohmann::ordered_json args,
                  std::function<void(std::optional<Model>)> done, const QString &host)
{
    NetUtils::request<Model>(fromJson, path, std::move(args), std::move(done), host);
}

void Api::logOut(std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/logOut"), arguments({}), std::move(done));
}

void Api::getUserInfo(std::function<void(std::optional<UserInfoModel>)> done)
{
    _doPost(&UserInfoModel::fromJson, QStringLiteral("/getUserInfo"), arguments({}), std::move(done));
}

void Api::userLogin(const QString &appleUserId, const QString &email, const QString &netEmail,
                    const QString &password, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/login2"),
            arguments({{"appleUserId", appleUserId}, {"email", email}, {"netEmail", netEmail}, {"password", password}}),
            std::move(done));
}

void Api::register_(const QString &netEmail, const QString &password, const QString &name,
                    std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/register"),
            arguments({{"netEmail", netEmail}, {"password", password}, {"name", name}}), std::move(done));
}

void Api::checkEmail(const QString &email, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/checkEmail"), arguments({{"email", email}}), std::move(done));
}

void Api::forgetPassWordCode(const QString &netEmail, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/forgetPassWordCode"), arguments({{"netEmail", netEmail}}),
            std::move(done));
}

void Api::checkEmailCode(const QString &netEmail, const QString &code,
                         std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/checkEmailCode"),
            arguments({{"netEmail", netEmail}, {"code", code}}), std::move(done));
}

void Api::changePassword(const QString &netEmail, const QString &password,
                         std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/changePassword"),
            arguments({{"netEmail", netEmail}, {"password", password}}), std::move(done));
}

void Api::modifyUserName(const QString &name, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/modifyUserName"), arguments({{"name", name}}), std::move(done));
}

void Api::deleteAccount(std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/deleteAccount"), arguments({}), std::move(done));
}

void Api::addOrDeleteAppKey(const QString &appkey, const QString &type,
                            std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/addOrDeleteAppKey"),
            arguments({{"appkey", appkey}, {"type", type}}), std::move(done));
}

void Api::changeTokenUseType(const QString &tokenUseType, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/changeTokenUseType"),
            arguments({{"tokenUseType", tokenUseType}}), std::move(done));
}

void Api::syncChatList(const QString &timestamp, std::function<void(std::optional<SyncChatListModel>)> done)
{
    _doPost(&SyncChatListModel::fromJson, QStringLiteral("/syncChatList"), arguments({{"timestamp", timestamp}}),
            std::move(done));
}

void Api::addChat(const QString &chatName, const QString &promptId,
                  std::function<void(std::optional<AddChatModel>)> done)
{
    _doPost(&AddChatModel::fromJson, QStringLiteral("/addChat"),
            arguments({{"chatName", chatName}, {"promptId", promptId}}), std::move(done));
}

void Api::deleteChat(const QString &chatId, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/deleteChat"), arguments({{"chatId", chatId}}), std::move(done));
}

void Api::syncPrompts(const QString &timestamp, std::function<void(std::optional<PromptInfoModel>)> done)
{
    _doPost(&PromptInfoModel::fromJson, QStringLiteral("/syncPrompts"), arguments({{"timestamp", timestamp}}),
            std::move(done));
}

void Api::addPrompts(const QString &promptTitle, const QString &promptDesc, const QString &promptContent,
                     std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/addPrompts"),
            arguments({{"promptTitle", promptTitle}, {"promptDesc", promptDesc}, {"promptContent", promptContent}}),
            std::move(done));
}

void Api::changePrompts(const QString &promptTitle, const QString &promptDesc, const QString &promptContent,
                        const QString &promptId, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/changePrompts"),
            arguments({{"promptTitle", promptTitle},
                       {"promptDesc", promptDesc},
                       {"promptContent", promptContent},
                       {"promptId", promptId}}),
            std::move(done));
}

void Api::deletePrompts(const QString &promptId, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/deletePrompts"), arguments({{"promptId", promptId}}),
            std::move(done));
}

void Api::getCommunityPrompts(std::function<void(std::optional<CommunityPromptInfoModel>)> done)
{
    _doPost(&CommunityPromptInfoModel::fromJson, QStringLiteral("/getCommunityPrompts"), arguments({}),
            std::move(done));
}

void Api::usedCommunityPrompts(const QString &promptId, std::function<void(std::optional<BaseModel>)> done)
{
    _doPost(&BaseModel::fromJson, QStringLiteral("/usedCommunityPrompts"), arguments({{"promptId", promptId}}),
            std::move(done));
}

void Api::appConfig(std::function<void(std::optional<AppConfig>)> done)
{
    _doPost(&AppConfig::fromJson, QStringLiteral("appConfig"), arguments({}), std::move(done));
}
