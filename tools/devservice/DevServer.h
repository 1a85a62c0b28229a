#pragma once

#include "Controls.h"
#include "Responder.h"
#include "ServiceStore.h"
#include "WireCipher.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

// The development service's HTTP side: the Norvo service endpoints (RC4 request bodies, SM4
// reply payloads in the {"code","data","msg"} envelope, the streamed chat), the OpenAI API paths
// (chat completions, which echo the chosen model and temperature at the end of the reply; usage;
// the model list), the hosted pages and the loopback control endpoint.
class DevServer {
public:
    struct Settings {
        std::set<std::string> openAiKeys; // keys /v1/ accepts
        bool verbose = false;             // one console line per request (method, path, status)
    };

    DevServer(ServiceStore &store, const WireCipher &cipher, Responder &responder,
              Controls &controls, Settings settings);

    httplib::Server &http() { return server_; }

    using Json = nlohmann::ordered_json;
    struct Call;

private:
    static const std::map<std::string, Json (DevServer::*)(Call &)> &handlers();
    static bool isEndpoint(const std::string &endpoint);

    void installRoutes();
    void handleNorvo(const httplib::Request &request, httplib::Response &response);
    void handleStreamChat(const httplib::Request &request, httplib::Response &response);
    void handleCompletions(const httplib::Request &request, httplib::Response &response);
    void handleUsage(const httplib::Request &request, httplib::Response &response);
    void handleModels(const httplib::Request &request, httplib::Response &response);
    void handleControl(const httplib::Request &request, httplib::Response &response);

    Json dispatch(const std::string &endpoint, Call &call);
    Json decipherArguments(const std::string &body) const;
    ServiceStore::User requireUser(const std::string &token);

    // Endpoints: each returns the payload that goes into the envelope.
    Json checkEmail(Call &call);
    Json forgetPassWordCode(Call &call);
    Json checkEmailCode(Call &call);
    Json registerUser(Call &call);
    Json login(Call &call);
    Json changePassword(Call &call);
    Json getUserInfo(Call &call);
    Json modifyUserName(Call &call);
    Json deleteAccount(Call &call);
    Json logOut(Call &call);
    Json addOrDeleteAppKey(Call &call);
    Json changeTokenUseType(Call &call);
    Json addChat(Call &call);
    Json deleteChat(Call &call);
    Json syncChatList(Call &call);
    Json syncPrompts(Call &call);
    Json addPrompts(Call &call);
    Json changePrompts(Call &call);
    Json deletePrompts(Call &call);
    Json getCommunityPrompts(Call &call);
    Json usedCommunityPrompts(Call &call);
    Json appConfig(Call &call);
    Json chat(Call &call);

    std::string sendCode(const std::string &email, const std::string &purpose);

    ServiceStore &store_;
    const WireCipher &cipher_;
    Responder &responder_;
    Controls &controls_;
    Settings settings_;
    httplib::Server server_;
};
