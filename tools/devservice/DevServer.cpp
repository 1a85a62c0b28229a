/*
 * Runs a local test backend on cpp-httplib. Enciphered JSON endpoints are dispatched through a
 * table of member functions, a streamed chat route and OpenAI-style /v1/ routes are guarded by
 * bearer keys, /control changes the switches from loopback only, and a few static pages are
 * served. A pre-routing hook reads one Controls snapshot to delay or fail service requests before
 * any handler runs. Handlers validate arguments, resolve the user through the ServiceStore, take
 * fragments from the Responder and shape the reply. Streamed replies come from chunked content
 * providers that run after the handler returns, so they copy what they need and write through a
 * ChunkWriter.
 */
#include "DevServer.h"

#include "CommunityPrompts.h"
#include "Secrets.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <thread>

namespace {

using Json = nlohmann::ordered_json;

// Bodies larger than 1 MiB are refused by the server with 413, and the error handler gives that
// status its "too large" message.
constexpr std::size_t maxBodyBytes = 1 << 20;
// A verification code stays valid for 600 seconds after it is sent.
constexpr std::int64_t codeLifetimeSeconds = 10 * 60;
// This limit applies when the maxTokens string is not a positive integer.
constexpr int defaultMaxTokens = 1000;

// A refusal of the request itself, answered with this envelope code.
struct ServiceError : std::runtime_error {
    // `code` serves as the envelope code, and for 404 also as the HTTP status (see handleNorvo).
    ServiceError(int code, const std::string &message)
        : std::runtime_error(message)
        , code(code)
    {
    }
    int code;
};

const char signInAgain[] = "Please sign in again.";

// Output is compact, and invalid UTF-8 is replaced with U+FFFD instead of throwing. A model
// fragment that ends inside a multi-byte character therefore still serialises.
std::string dump(const Json &json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// These are wall-clock seconds. They are used for code expiry and for the `created` field of
// completions.
std::int64_t nowSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// rfind starting at position 0 can only match at the start. For example, ("/v1/models", "/v1/")
// gives true and ("/x/v1/", "/v1/") gives false.
bool startsWith(const std::string &text, const std::string &head)
{
    return text.rfind(head, 0) == 0;
}

// This is the reply body of most enciphered endpoints. The meaning of respCode depends on the
// endpoint: checkEmail answers "0", "1" or "2", and deletePrompts answers "2".
Json base(const std::string &respCode, const std::string &respMsg = {},
          const std::string &userId = {})
{
    return { { "respCode", respCode }, { "respMsg", respMsg }, { "userId", userId } };
}

// Failures use this shape. The success envelope in handleNorvo adds an enciphered `data` member
// instead.
Json envelopeError(int code, const std::string &message)
{
    return { { "code", code }, { "msg", message } };
}

void sendJson(httplib::Response &response, const Json &json, int status = 200)
{
    response.status = status;
    response.set_content(dump(json), "application/json; charset=utf-8");
}

// An empty `code` becomes JSON null, as the server-error replies pass "".
Json openAiError(const std::string &message, const std::string &type, const std::string &code)
{
    return { { "error",
               { { "message", message },
                 { "type", type },
                 { "param", nullptr },
                 { "code", code.empty() ? Json(nullptr) : Json(code) } } } };
}

// A missing or non-string member is a 400. An empty string passes, so handlers check emptiness
// themselves where it matters.
std::string stringArgument(const Json &args, const char *name)
{
    const auto it = args.find(name);
    if (it == args.end() || !it->is_string())
        throw ServiceError(400, std::string("The request is malformed: \"") + name
                                    + "\" must be a string.");
    return it->get<std::string>();
}

// The chat request of both service routes: selectRole, uid, messages, maxTokens.
struct ChatRequest {
    std::string selectRole;
    std::vector<ChatMessage> messages;
    // This stays at the default unless readChatRequest parses a positive maxTokens.
    int maxTokens = defaultMaxTokens;
};

// The list must be a non-empty array, and each entry must carry string role and content. Other
// members are ignored, and the order is kept.
std::vector<ChatMessage> readMessages(const Json &messages)
{
    if (!messages.is_array() || messages.empty())
        throw ServiceError(400, "The request is malformed: \"messages\" must be a non-empty list.");
    std::vector<ChatMessage> result;
    for (const auto &entry : messages) {
        if (!entry.is_object() || !entry.contains("role") || !entry["role"].is_string()
            || !entry.contains("content") || !entry["content"].is_string())
            throw ServiceError(400, "The request is malformed: each message needs a role and a "
                                    "content, both strings.");
        result.push_back({ entry["role"].get<std::string>(), entry["content"].get<std::string>() });
    }
    return result;
}

ChatRequest readChatRequest(const Json &args)
{
    ChatRequest request;
    // selectRole must be present but is not used further here. uid is only checked for presence
    // and type, and its value is dropped.
    request.selectRole = stringArgument(args, "selectRole");
    (void)stringArgument(args, "uid");
    const auto messages = args.find("messages");
    // A missing list is passed on as null, so it gets the same 400 as a wrong type.
    request.messages = readMessages(messages == args.end() ? Json() : *messages);
    // maxTokens arrives as a string and must itself be present as one.
    const std::string maxTokens = stringArgument(args, "maxTokens");
    try {
        std::size_t used = 0;
        // `used` must cover the whole string and the value must be positive. "256" gives 256,
        // while "256x", "0" and "-5" keep the default. "abc" and "99999999999" throw and are
        // caught below.
        const int value = std::stoi(maxTokens, &used);
        if (used == maxTokens.size() && value > 0)
            request.maxTokens = value;
    } catch (const std::exception &) {
        // Not a number: the default limit applies.
    }
    return request;
}

// This is the entry shape shared by a user's synced prompts and the community list, with every
// value a string.
Json promptJson(const std::string &id, const std::string &title, const std::string &desc,
                const std::string &content, const std::string &num, const std::string &type,
                const std::string &isUsed)
{
    return { { "promptId", id },     { "promptTitle", title }, { "promptDesc", desc },
             { "promptNum", num },   { "promptContent", content }, { "type", type },
             { "isUsed", isUsed } };
}

// One record of /stream/chat consists of a fixed prefix and compact JSON carrying the fragment as
// delta content. No separator is added, so consecutive records sit back to back in the byte
// stream.
std::string streamRecord(const std::string &id, const std::string &fragment)
{
    const Json record = {
        { "id", id },
        { "model", "norvo-dev" },
        { "choices", Json::array({ { { "index", 0 },
                                     { "delta", { { "content", fragment } } },
                                     { "finish_reason", nullptr } } }) },
    };
    return "norvo_i:" + dump(record);
}

// Each chunk is a server-sent event: "data: ", the JSON, and a blank line. Callers send a role
// delta first, then content deltas, then an empty delta with finish_reason "stop".
std::string completionChunk(const std::string &id, std::int64_t created, const std::string &model,
                            const Json &delta, const Json &finishReason)
{
    const Json chunk = {
        { "id", id },
        { "object", "chat.completion.chunk" },
        { "created", created },
        { "model", model },
        { "choices", Json::array({ { { "index", 0 }, { "delta", delta },
                                     { "finish_reason", finishReason } } }) },
    };
    return "data: " + dump(chunk) + "\n\n";
}

// A streamed body runs after the handler has returned, outside the server's own exception
// handling: an error there ends the connection instead of the process.
template<typename Body>
httplib::ContentProviderWithoutLength guardedProvider(Body body)
{
    // The body is captured by value and the offset is ignored. Returning false tells the server to
    // stop the stream and close.
    return [body](std::size_t, httplib::DataSink &sink) {
        try {
            return body(sink);
        } catch (const std::exception &error) {
            std::cerr << "devservice: streamed reply failed: " << error.what() << std::endl;
        } catch (...) {
            std::cerr << "devservice: streamed reply failed" << std::endl;
        }
        // This is reached only after an exception, so the connection is closed rather than left
        // waiting.
        return false;
    };
}

// The key is whatever follows "Bearer " (7 characters). Any other header form gives an empty
// string.
std::string bearerKey(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    return startsWith(header, "Bearer ") ? header.substr(7) : std::string();
}

// The models /v1/models offers: the default one first, then a few to choose from.
const char *const offeredModels[] = { "gpt-3.5-turbo", "gpt-4o-mini", "norvo-dev-large", "norvo-dev-small" };

// A request's temperature as it was sent ("default" when it has none), for the reply's echo and
// the request log.
std::string temperatureText(const Json &body)
{
    // An absent or null temperature gives "default". Otherwise the JSON text is used as sent, so
    // 0.7 gives "0.7".
    const auto temperature = body.find("temperature");
    return temperature == body.end() || temperature->is_null() ? "default" : dump(*temperature);
}

// The chosen model and temperature, added to the end of every /v1/chat/completions reply.
std::string optionsEcho(const std::string &model, const Json &body)
{
    // For model "gpt-4o-mini" and temperature 0.5, this appends "\n\n_model: gpt-4o-mini ·
    // temperature: 0.5_".
    return "\n\n_model: " + model + " · temperature: " + temperatureText(body) + "_";
}

// What the request log adds for a chat-completions request: the model and temperature it asked for.
std::string completionsLogDetails(const httplib::Request &request)
{
    // Only the completions path adds details. Every other logged request gets an empty suffix.
    if (request.path != "/v1/chat/completions")
        return {};
    // Parsing does not throw. Invalid JSON comes back as a discarded value, which fails is_object.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object())
        return " (body not JSON)";
    const auto model = body.find("model");
    // A missing or non-string model is logged as "-".
    const std::string modelText = model != body.end() && model->is_string() ? model->get<std::string>() : "-";
    return " model=" + modelText + " temperature=" + temperatureText(body);
}

// The request log's line for the context of a chat request: its entries' roles in order (the
// texts stay out of the log).
std::string contextLogLine(const std::string &path, const std::vector<ChatMessage> &messages)
{
    // The roles are joined with commas, for example "system,user,assistant,user". No message
    // content reaches the log.
    std::string roles;
    for (const auto &message : messages)
        roles += (roles.empty() ? "" : ",") + message.role;
    return "context " + path + " entries=" + std::to_string(messages.size()) + " roles=" + roles;
}

const char termsPage[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Norvo terms of use (development service)</title></head>
<body>
<h1>Terms of use</h1>
<p>This page is served by the Norvo <strong>development service</strong>, a local test server that
runs on your own machine. It is not the Norvo service and offers no service to anyone.</p>
<p>Accounts, chats and prompts you create here live only in the development service's own
database file on this machine, and the replies come from a built-in test responder (or from the
model endpoint the developer configured).</p>
</body></html>
)";

const char privacyPage[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Norvo privacy (development service)</title></head>
<body>
<h1>Privacy</h1>
<p>This page is served by the Norvo <strong>development service</strong>, a local test server.</p>
<p>It stores what you enter (e-mail address, user name, chats, prompts) in its own database file
on this machine only. Passwords are kept as salted PBKDF2 hashes. Verification codes are printed
to the service's console instead of being sent by e-mail. Nothing is sent elsewhere, except the
chat context when the developer configured a relay to a model endpoint.</p>
</body></html>
)";

// A page that describes itself with Open Graph tags, and its image (a 48 x 24 PNG in the accent
// blue), for link previews in the chat.
const char previewPage[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<title>Norvo preview page (development service)</title>
<meta property="og:title" content="Norvo &amp; friends: a page with a preview">
<meta property="og:description" content="Served by the development service for link previews.">
<meta property="og:image" content="/pages/preview.png">
</head>
<body><p>A page with Open Graph tags.</p></body></html>
)";

// This holds zero bytes, so its route passes an explicit length that leaves out the array's
// terminating zero.
const char previewImage[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x30\x00\x00\x00\x18"
    "\x08\x02\x00\x00\x00\x33\x9f\xe9\x8b\x00\x00\x00\x2c\x49\x44\x41\x54\x78\xda\xed\xce\x41\x09\x00"
    "\x00\x08\x04\xb0\xeb\x64\x3c\x7b\xfb\xb6\x86\xe0\x60\x01\x96\xea\x39\x25\x42\x42\x42\x42\x42\x42"
    "\x42\x42\x42\x42\x42\x42\xbf\x42\x0b\xa8\xbb\x62\x6a\x9d\xce\x00\xb9\x00\x00\x00\x00\x49\x45\x4e"
    "\x44\xae\x42\x60\x82";

// The shape of a reply under the controls: streamed replies keep the pace, single ones come at once.
ReplyShape replyShape(const ControlState &state, int paceMs)
{
    // Single replies pass a pace of 0. replyChars is never negative after ControlState::apply, so
    // the cast to size_t keeps its value.
    return { paceMs, static_cast<std::size_t>(state.replyChars) };
}

} // namespace

// `request` refers to the server's request object and is valid only during the synchronous
// handler. `token` is the raw Token header and may be empty.
struct DevServer::Call {
    const httplib::Request &request;
    Json args;
    std::string token;
};

DevServer::DevServer(ServiceStore &store, const WireCipher &cipher, Responder &responder,
                     Controls &controls, Settings settings)
    : store_(store)
    , cipher_(cipher)
    , responder_(responder)
    , controls_(controls)
    , settings_(std::move(settings))
{
    // Routes are installed in the constructor, so a DevServer is ready to listen as soon as it
    // exists.
    installRoutes();
}

void DevServer::installRoutes()
{
    // Connections are served by a pool of 32 worker threads instead of the library default.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_.set_payload_max_length(maxBodyBytes);

    // This runs before route matching on every request, so a fault switch covers all service
    // routes at once.
    server_.set_pre_routing_handler([this](const httplib::Request &request,
                                           httplib::Response &response) {
        const std::string &path = request.path;
        const bool openAi = startsWith(path, "/v1/");
        // Control and page requests skip delay and faults, so a test can always switch a fault off
        // again.
        if (!openAi && !startsWith(path, "/norvo/") && path != "/stream/chat")
            return httplib::Server::HandlerResponse::Unhandled; // control, pages
        // A single snapshot makes the delay and the fault come from the same state.
        const ControlState state = controls_.snapshot();
        if (state.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(state.delayMs));
        // A 401 envelope goes out with HTTP 200 because sendJson defaults to it, while the OpenAI
        // form uses HTTP 401.
        if (state.fail == 401) {
            if (openAi)
                sendJson(response, openAiError("Incorrect API key provided.",
                                               "invalid_request_error", "invalid_api_key"),
                         401);
            else
                sendJson(response, envelopeError(401, signInAgain));
            return httplib::Server::HandlerResponse::Handled;
        }
        // Both 500 forms carry HTTP 500.
        if (state.fail == 500) {
            if (openAi)
                sendJson(response, openAiError("The server had an error.", "server_error", ""), 500);
            else
                sendJson(response, envelopeError(500, "The service is not available."), 500);
            return httplib::Server::HandlerResponse::Handled;
        }
        // With no fault active, routing continues to the normal handler.
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // A body a handler already set, such as a JSON 401, is kept. Only bare error statuses get a
    // generated body.
    server_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &request,
                                                                      httplib::Response &response) {
        if (!response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const int status = response.status;
        // 404 comes from unmatched paths and 413 from the payload limit. Every other status gets
        // the generic text.
        std::string message = status == 404 ? "Unknown path."
            : status == 413                  ? "The request body is too large."
                                             : "The request could not be handled.";
        if (startsWith(request.path, "/v1/"))
            response.set_content(dump(openAiError(message, "invalid_request_error", "")),
                                 "application/json; charset=utf-8");
        else
            response.set_content(dump(envelopeError(status, message)),
                                 "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }));

    // The exception is rethrown only to read its message. The reply is always the envelope form
    // with HTTP 500, /v1/ paths included.
    server_.set_exception_handler([](const httplib::Request &request, httplib::Response &response,
                                     std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        std::cerr << "devservice: error on " << request.path << ": " << what << std::endl;
        sendJson(response, envelopeError(500, "Internal error of the development service."), 500);
    });

    // The logger is installed only in verbose mode, so quiet runs print nothing per request.
    if (settings_.verbose) {
        server_.set_logger([](const httplib::Request &request, const httplib::Response &response) {
            std::cout << request.method << ' ' << request.path << ' ' << response.status
                      << completionsLogDetails(request) << std::endl;
        });
    }

    // The pattern allows one or more slashes and captures an alphanumeric name as matches[1]. For
    // example, "/norvo//login2" gives "login2".
    server_.Post(R"(/norvo/+([A-Za-z0-9]+))",
                 [this](const httplib::Request &q, httplib::Response &r) { handleNorvo(q, r); });
    server_.Post("/stream/chat",
                 [this](const httplib::Request &q, httplib::Response &r) { handleStreamChat(q, r); });
    server_.Post("/v1/chat/completions",
                 [this](const httplib::Request &q, httplib::Response &r) { handleCompletions(q, r); });
    server_.Get("/v1/usage",
                [this](const httplib::Request &q, httplib::Response &r) { handleUsage(q, r); });
    server_.Get("/v1/models",
                [this](const httplib::Request &q, httplib::Response &r) { handleModels(q, r); });
    server_.Get("/control",
                [this](const httplib::Request &q, httplib::Response &r) { handleControl(q, r); });
    // One pattern serves both POST /control and POST /control/reset, and handleControl tells them
    // apart by path.
    server_.Post(R"(/control(/reset)?)",
                 [this](const httplib::Request &q, httplib::Response &r) { handleControl(q, r); });
    server_.Get("/policy.txt/terms-norvo.htm", [](const httplib::Request &, httplib::Response &r) {
        r.set_content(termsPage, "text/html; charset=utf-8");
    });
    server_.Get("/policy.txt/privacy-norvo.htm", [](const httplib::Request &, httplib::Response &r) {
        r.set_content(privacyPage, "text/html; charset=utf-8");
    });
    server_.Get("/pages/preview.html", [](const httplib::Request &, httplib::Response &r) {
        r.set_content(previewPage, "text/html; charset=utf-8");
    });
    server_.Get("/pages/preview.png", [](const httplib::Request &, httplib::Response &r) {
        // The length is the array size minus its terminating zero, because the data contains zero
        // bytes of its own.
        r.set_content(previewImage, sizeof previewImage - 1, "image/png");
    });
    server_.Get("/", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("Norvo development service. Service endpoints under /norvo/, the streamed chat "
                      "at /stream/chat, OpenAI paths under /v1/, switches at /control, a page with a link preview at "
                      "/pages/preview.html.\n",
                      "text/plain; charset=utf-8");
    });
}

// The whole body runs through rc4 and is then parsed without throwing. Text that is not JSON and
// JSON that is not an object are both refused with 400.
DevServer::Json DevServer::decipherArguments(const std::string &body) const
{
    const std::string text = cipher_.rc4(body);
    Json args = Json::parse(text, nullptr, false);
    if (args.is_discarded())
        throw ServiceError(400, "The request body is not enciphered JSON.");
    if (!args.is_object())
        throw ServiceError(400, "The request body must be a JSON object.");
    return args;
}

// The session token is the user id itself. An empty or unknown token gives the 401 sign-in
// message.
ServiceStore::User DevServer::requireUser(const std::string &token)
{
    if (token.empty())
        throw ServiceError(401, signInAgain);
    auto user = store_.userById(token);
    if (!user)
        throw ServiceError(401, signInAgain);
    return *user;
}

void DevServer::handleNorvo(const httplib::Request &request, httplib::Response &response)
{
    const std::string endpoint = request.matches[1];
    try {
        // Unknown names are refused before the body is deciphered.
        if (!isEndpoint(endpoint))
            throw ServiceError(404, "Unknown path.");
        // The Token header may be empty here. Only handlers that call requireUser insist on it.
        Call call { request, decipherArguments(request.body), request.get_header_value("Token") };
        const Json payload = dispatch(endpoint, call);
        // The handler's payload is dumped and then encrypted with sm4EncryptHex into `data`.
        sendJson(response, { { "code", 200 },
                             { "data", cipher_.sm4EncryptHex(dump(payload)) },
                             { "msg", "success" } });
    } catch (const ServiceError &error) {
        // Refusals carry their code in the envelope with HTTP 200, except an unknown endpoint,
        // which also gets HTTP 404. Other exceptions reach the server's exception handler.
        sendJson(response, envelopeError(error.code, error.what()), error.code == 404 ? 404 : 200);
    }
}

namespace {
using NorvoHandler = Json (DevServer::*)(DevServer::Call &);
}

// The table is built once on first use. Some wire names differ from the member names, such as
// "register" and "login2".
const std::map<std::string, NorvoHandler> &DevServer::handlers()
{
    static const std::map<std::string, NorvoHandler> table = {
        { "checkEmail", &DevServer::checkEmail },
        { "forgetPassWordCode", &DevServer::forgetPassWordCode },
        { "checkEmailCode", &DevServer::checkEmailCode },
        { "register", &DevServer::registerUser },
        { "login2", &DevServer::login },
        { "changePassword", &DevServer::changePassword },
        { "getUserInfo", &DevServer::getUserInfo },
        { "modifyUserName", &DevServer::modifyUserName },
        { "deleteAccount", &DevServer::deleteAccount },
        { "logOut", &DevServer::logOut },
        { "addOrDeleteAppKey", &DevServer::addOrDeleteAppKey },
        { "changeTokenUseType", &DevServer::changeTokenUseType },
        { "addChat", &DevServer::addChat },
        { "deleteChat", &DevServer::deleteChat },
        { "syncChatList", &DevServer::syncChatList },
        { "syncPrompts", &DevServer::syncPrompts },
        { "addPrompts", &DevServer::addPrompts },
        { "changePrompts", &DevServer::changePrompts },
        { "deletePrompts", &DevServer::deletePrompts },
        { "getCommunityPrompts", &DevServer::getCommunityPrompts },
        { "usedCommunityPrompts", &DevServer::usedCommunityPrompts },
        { "appConfig", &DevServer::appConfig },
        { "chat", &DevServer::chat },
    };
    return table;
}

// This lets handleNorvo reject a name before spending work on deciphering.
bool DevServer::isEndpoint(const std::string &endpoint)
{
    return handlers().count(endpoint) > 0;
}

// The lookup is repeated so that dispatch is safe on its own, and the call goes through the
// pointer to member.
DevServer::Json DevServer::dispatch(const std::string &endpoint, Call &call)
{
    const auto it = handlers().find(endpoint);
    if (it == handlers().end())
        throw ServiceError(404, "Unknown path.");
    return (this->*(it->second))(call);
}

// A 4-digit code is stored for the address and purpose along with its expiry time.
std::string DevServer::sendCode(const std::string &email, const std::string &purpose)
{
    const std::string code = Secrets::numericCode(4);
    store_.putCode(email, purpose, code, nowSeconds() + codeLifetimeSeconds);
    // The development service has no mail server: the code goes to its console.
    std::cout << "Verification code for " << email << ": " << code << std::endl;
    return code;
}

// The reply is "0" for an empty address and "1" when an account already exists (no code is sent).
// "2" means a registration code was sent.
DevServer::Json DevServer::checkEmail(Call &call)
{
    const std::string email = stringArgument(call.args, "email");
    if (email.empty())
        return base("0", "Please enter an e-mail address.");
    if (store_.userByEmail(email))
        return base("1");
    sendCode(email, "register");
    return base("2");
}

// A reset code is sent only to an address that already has an account.
DevServer::Json DevServer::forgetPassWordCode(Call &call)
{
    const std::string email = stringArgument(call.args, "netEmail");
    if (!store_.userByEmail(email))
        return base("0", "No account uses this e-mail address.");
    sendCode(email, "reset");
    return base("1");
}

DevServer::Json DevServer::checkEmailCode(Call &call)
{
    const std::string email = stringArgument(call.args, "netEmail");
    const std::string code = stringArgument(call.args, "code");
    // A registered address checks a reset code, a new one a registration code.
    const std::string purpose = store_.userByEmail(email) ? "reset" : "register";
    // The missing case leaves the switch and gets the expiry message below.
    switch (store_.checkCode(email, purpose, code, nowSeconds())) {
    case ServiceStore::CodeCheck::accepted:
        return base("1");
    case ServiceStore::CodeCheck::wrong:
        return base("0", "The code is wrong.");
    case ServiceStore::CodeCheck::missing:
        break;
    }
    return base("0", "The code has expired; please ask for a new one.");
}

// The duplicate check runs before takeVerified. No account is made unless the store reports a
// verified registration code for this address.
DevServer::Json DevServer::registerUser(Call &call)
{
    const std::string email = stringArgument(call.args, "netEmail");
    const std::string password = stringArgument(call.args, "password");
    const std::string name = stringArgument(call.args, "name");
    if (email.empty() || password.empty() || name.empty())
        return base("0", "E-mail address, password and name are all needed.");
    if (store_.userByEmail(email))
        return base("0", "This e-mail address already has an account.");
    if (!store_.takeVerified(email, "register", nowSeconds()))
        return base("0", "Please verify the e-mail address first.");
    // Only the hash is stored. The returned id also serves as the client's session token.
    const std::string id = store_.createUser(email, name, Secrets::hashPassword(password));
    return base("1", {}, id);
}

DevServer::Json DevServer::login(Call &call)
{
    const std::string appleUserId = stringArgument(call.args, "appleUserId");
    const std::string appleEmail = stringArgument(call.args, "email");
    const std::string email = stringArgument(call.args, "netEmail");
    const std::string password = stringArgument(call.args, "password");
    // A non-empty appleUserId takes precedence over the netEmail and password, which are then not
    // checked.
    if (!appleUserId.empty())
        return base("1", {}, store_.userForAppleId(appleUserId, appleEmail));
    const auto user = store_.userByEmail(email);
    // passwordOf is asked only when the user exists.
    const auto stored = user ? store_.passwordOf(user->id) : std::nullopt;
    // An unknown address, a missing hash, an empty password and a wrong password all get the same
    // message.
    if (!user || !stored || password.empty() || !Secrets::verifyPassword(password, *stored))
        return base("0", "Wrong e-mail address or password.");
    return base("1", {}, user->id);
}

DevServer::Json DevServer::changePassword(Call &call)
{
    const std::string email = stringArgument(call.args, "netEmail");
    const std::string password = stringArgument(call.args, "password");
    if (password.empty())
        return base("0", "Please enter a password.");
    const auto user = store_.userByEmail(email);
    if (!user)
        return base("0", "No account uses this e-mail address.");
    // A new password needs a verified reset code from checkEmailCode.
    if (!store_.takeVerified(email, "reset", nowSeconds()))
        return base("0", "Please verify the e-mail address first.");
    store_.setPassword(user->id, Secrets::hashPassword(password));
    return base("1", {}, user->id);
}

DevServer::Json DevServer::getUserInfo(Call &call)
{
    const auto user = requireUser(call.token);
    // leftTokens is sent as a string, as the other fields are.
    return { { "leftToken", std::to_string(user.leftTokens) },
             { "netEmail", user.email },
             { "userBindAppKey", user.appKey },
             { "userName", user.name },
             { "tokenUseType", user.tokenUseType } };
}

DevServer::Json DevServer::modifyUserName(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string name = stringArgument(call.args, "name");
    if (name.empty())
        return base("0", "Please enter a name.");
    store_.setName(user.id, name);
    return base("1");
}

DevServer::Json DevServer::deleteAccount(Call &call)
{
    const auto user = requireUser(call.token);
    store_.deleteUser(user.id);
    return base("1");
}

DevServer::Json DevServer::logOut(Call &call)
{
    // The user id is the session token, so there is nothing to end on this side.
    requireUser(call.token);
    return base("1");
}

DevServer::Json DevServer::addOrDeleteAppKey(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string key = stringArgument(call.args, "appkey");
    const std::string type = stringArgument(call.args, "type");
    // Type "1" binds a non-empty key. Type "0" unbinds when the key is empty or equals the bound
    // one, and any other type is refused.
    if (type == "1") {
        if (key.empty())
            return base("0", "Please enter an API key.");
        store_.setAppKey(user.id, key);
        return base("1");
    }
    if (type == "0") {
        if (!key.empty() && key != user.appKey)
            return base("0", "This key is not bound to the account.");
        store_.setAppKey(user.id, {});
        return base("1");
    }
    return base("0", "Unknown key operation.");
}

DevServer::Json DevServer::changeTokenUseType(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string type = stringArgument(call.args, "tokenUseType");
    // Only "1" and "2" are accepted, and any other value leaves the stored setting unchanged.
    if (type != "1" && type != "2")
        return base("0", "Unknown token source.");
    store_.setTokenUseType(user.id, type);
    return base("1");
}

DevServer::Json DevServer::addChat(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string name = stringArgument(call.args, "chatName");
    const std::string promptId = stringArgument(call.args, "promptId");
    // Chat replies carry an extra chatId member, which is empty on refusal.
    if (name.empty())
        return { { "respCode", "0" }, { "respMsg", "Please enter a chat name." }, { "chatId", "" } };
    // An empty promptId means a chat without a prompt. A non-empty one must belong to this user.
    if (!promptId.empty() && !store_.hasPrompt(user.id, promptId))
        return { { "respCode", "0" }, { "respMsg", "The prompt does not exist." }, { "chatId", "" } };
    const std::string id = store_.addChat(user.id, name, promptId);
    return { { "respCode", "1" }, { "respMsg", "" }, { "chatId", id } };
}

DevServer::Json DevServer::deleteChat(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string chatId = stringArgument(call.args, "chatId");
    if (!store_.deleteChat(user.id, chatId))
        return base("0", "The chat does not exist.");
    return base("1");
}

DevServer::Json DevServer::syncChatList(Call &call)
{
    const auto user = requireUser(call.token);
    // The client's timestamp goes to the store unparsed. `mark` is returned for the client to send
    // next time.
    const auto changes = store_.chatChangesSince(user.id, stringArgument(call.args, "timestamp"));
    Json list = Json::array();
    for (const auto &chat : changes.items)
        list.push_back({ { "chatId", chat.chatId },
                         { "chatName", chat.chatName },
                         { "promptId", chat.promptId },
                         { "createTime", chat.createTime },
                         { "type", chat.type } });
    return { { "chatList", list }, { "timestamp", changes.mark } };
}

DevServer::Json DevServer::syncPrompts(Call &call)
{
    const auto user = requireUser(call.token);
    const auto changes = store_.promptChangesSince(user.id, stringArgument(call.args, "timestamp"));
    Json list = Json::array();
    for (const auto &p : changes.items)
        list.push_back(promptJson(p.promptId, p.title, p.desc, p.content, p.num, p.type, ""));
    return { { "promptList", list }, { "timestamp", changes.mark } };
}

DevServer::Json DevServer::addPrompts(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string title = stringArgument(call.args, "promptTitle");
    const std::string desc = stringArgument(call.args, "promptDesc");
    const std::string content = stringArgument(call.args, "promptContent");
    if (title.empty() || content.empty())
        return base("0", "A prompt needs a title and a content.");
    store_.addPrompt(user.id, title, desc, content);
    return base("1");
}

DevServer::Json DevServer::changePrompts(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string title = stringArgument(call.args, "promptTitle");
    const std::string desc = stringArgument(call.args, "promptDesc");
    const std::string content = stringArgument(call.args, "promptContent");
    const std::string promptId = stringArgument(call.args, "promptId");
    if (title.empty() || content.empty())
        return base("0", "A prompt needs a title and a content.");
    if (!store_.changePrompt(user.id, promptId, title, desc, content))
        return base("0", "The prompt does not exist.");
    return base("1");
}

DevServer::Json DevServer::deletePrompts(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string promptId = stringArgument(call.args, "promptId");
    // While a chat still uses the prompt, nothing is deleted and the reply is "2" with the chat
    // name.
    if (const auto chatName = store_.chatNameUsingPrompt(user.id, promptId))
        return base("2", *chatName); // the client names the chat in its message
    if (!store_.deletePrompt(user.id, promptId))
        return base("0", "The prompt does not exist.");
    return base("1");
}

DevServer::Json DevServer::getCommunityPrompts(Call &call)
{
    // Readable without an account; a signed-in user also sees which prompts they took over.
    std::set<std::string> installed;
    // A token is optional here, but one that is sent must be valid, or the whole request fails
    // with 401.
    if (!call.token.empty())
        installed = store_.installedCommunityPrompts(requireUser(call.token).id);
    Json list = Json::array();
    // promptNum is the store's install count, type is always "1", and isUsed is "1" for prompts
    // this user installed.
    for (const auto &p : communityPrompts())
        list.push_back(promptJson(p.id, p.title, p.desc, p.content,
                                  std::to_string(store_.communityInstallCount(p.id)), "1",
                                  installed.count(p.id) ? "1" : "0"));
    return { { "promptList", list } };
}

DevServer::Json DevServer::usedCommunityPrompts(Call &call)
{
    const auto user = requireUser(call.token);
    const std::string promptId = stringArgument(call.args, "promptId");
    const CommunityPrompt *prompt = findCommunityPrompt(promptId);
    if (!prompt)
        return base("0", "The prompt does not exist.");
    // Installing twice is a no-op that still answers "1". The community id is stored with the
    // copy, so installedCommunityPrompts finds it.
    if (!store_.installedCommunityPrompts(user.id).count(promptId))
        store_.addPrompt(user.id, prompt->title, prompt->desc, prompt->content, prompt->id);
    return base("1");
}

// No sign-in is needed. useStream is read from the live controls on each call.
DevServer::Json DevServer::appConfig(Call &)
{
    return { { "useStream", controls_.snapshot().useStream },
             { "supportPlus", "0" },
             { "useDirect", "0" },
             { "examine", "0" },
             { "msgCard", "" } };
}

DevServer::Json DevServer::chat(Call &call)
{
    // Arguments are validated before the token, so a malformed request gets 400 even without a
    // sign-in.
    const ChatRequest request = readChatRequest(call.args);
    const auto user = requireUser(call.token);
    const ControlState state = controls_.snapshot();
    std::string content;
    // A pace of 0 with a callback that always returns true collects the whole reply in one pass.
    const ModelResult result = responder_.reply(request.messages, request.maxTokens, replyShape(state, 0),
                                                [&](const std::string &fragment) {
                                                    content += fragment;
                                                    return true;
                                                });
    // The modelError fault is checked after the model has run, so a faulted call spends no tokens.
    if (!state.modelError.empty())
        throw ServiceError(500, state.modelError);
    if (!result.ok)
        throw ServiceError(500, result.error);
    // Tokens are spent only for a reply that is actually returned.
    store_.spendTokens(user.id, result.tokens);
    return { { "respContent", content },
             { "tokens", std::to_string(result.tokens) },
             { "reqId", Secrets::uuidV4() },
             { "msgCard", "" } };
}

void DevServer::handleStreamChat(const httplib::Request &request, httplib::Response &response)
{
    // This is one snapshot for the whole stream. Later control changes affect it only through
    // waitWhileRepliesHeld, which reads the live state.
    const ControlState state = controls_.snapshot();
    // Everything the provider needs is copied: it runs after this handler has returned.
    struct Job {
        std::string failure; // a control record sent instead of a reply
        std::string userId;
        ChatRequest chat;
        ControlState state;
    };
    auto job = std::make_shared<Job>();
    job->state = state;
    try {
        const Json args = decipherArguments(request.body);
        job->chat = readChatRequest(args);
        job->userId = requireUser(request.get_header_value("Token")).id;
        if (settings_.verbose)
            std::cout << contextLogLine(request.path, job->chat.messages) << std::endl;
    } catch (const ServiceError &error) {
        // Refusals are not HTTP errors here. They go out as a single control record with code and
        // message inside a 200 stream.
        job->failure = dump(Json { { "norvo_d", { { "code", error.code }, { "msg", error.what() } } } });
    }

    response.set_chunked_content_provider(
        "text/plain; charset=utf-8",
        guardedProvider([this, job](httplib::DataSink &sink) {
            // The writer copies chunks and dropAfter from the snapshot, so a refusal record also
            // counts toward the drop fault.
            ChunkWriter writer(sink.write, job->state);
            if (!job->failure.empty()) {
                if (writer.record(job->failure) && writer.finish())
                    sink.done();
                return !writer.dropped();
            }
            // This blocks before the first record until holdReplies is turned off, through apply
            // or reset.
            controls_.waitWhileRepliesHeld();
            // One id is shared by every record of the reply.
            const std::string id = "chatcmpl-" + Secrets::uuidV4();
            int sent = 0;
            bool modelFailed = false;
            const ModelResult result = responder_.reply(
                job->chat.messages, job->chat.maxTokens, replyShape(job->state, job->state.paceMs),
                [&](const std::string &fragment) {
                    // Under the modelError fault, two fragments go out, and the third callback
                    // stops the model. A reply of "a", "b", "c" therefore sends two records and
                    // then an error record.
                    if (!job->state.modelError.empty() && sent >= 2) {
                        modelFailed = true;
                        return false;
                    }
                    ++sent;
                    // A false return from the writer (peer gone or drop fault) also tells the
                    // Responder to stop.
                    return writer.record(streamRecord(id, fragment));
                });
            // When the drop fault has fired, no further record or terminating chunk is sent.
            if (writer.dropped())
                return false; // closes the connection without the last chunk
            // The model stopped because the peer left, not because of the fault, so there is no
            // one to send an error to.
            if (result.stopped && !modelFailed)
                return false; // the peer has gone
            std::string last;
            // A fault or a model failure ends the stream with an error record carrying code 500.
            if (modelFailed || !result.ok) {
                const std::string message = modelFailed ? job->state.modelError : result.error;
                last = dump(Json { { "norvo_d", { { "code", 500 }, { "msg", message } } } });
            } else {
                // Tokens are spent before the final record is sent, so they are charged even if
                // that last write fails.
                store_.spendTokens(job->userId, result.tokens);
                last = dump(Json { { "norvo_e", { { "tokens", result.tokens } } } });
            }
            // The final record is written and flushed, and sink.done() then ends the chunked body.
            if (!writer.record(last) || !writer.finish())
                return false;
            sink.done();
            return true;
        }));
}

void DevServer::handleCompletions(const httplib::Request &request, httplib::Response &response)
{
    // The key is checked before the body is parsed, so a bad key always gets 401.
    if (!settings_.openAiKeys.count(bearerKey(request))) {
        sendJson(response, openAiError("Incorrect API key provided.", "invalid_request_error",
                                       "invalid_api_key"),
                 401);
        return;
    }
    const Json body = Json::parse(request.body, nullptr, false);
    std::vector<ChatMessage> messages;
    // 0 means max_tokens was absent or null, and it is passed to the Responder as is.
    int maxTokens = 0;
    bool stream = false;
    std::string model = "gpt-3.5-turbo";
    try {
        if (!body.is_object())
            throw ServiceError(400, "The body must be a JSON object.");
        const auto list = body.find("messages");
        messages = readMessages(list == body.end() ? Json() : *list);
        if (settings_.verbose)
            std::cout << contextLogLine(request.path, messages) << std::endl;
        if (body.contains("max_tokens") && !body["max_tokens"].is_null()) {
            // max_tokens must be an integer from 1 to 1000000, which also keeps get<int> in range.
            if (!body["max_tokens"].is_number_integer() || body["max_tokens"].get<long long>() < 1
                || body["max_tokens"].get<long long>() > 1000000)
                throw ServiceError(400, "max_tokens must be a positive integer.");
            maxTokens = body["max_tokens"].get<int>();
        }
        if (body.contains("stream")) {
            if (!body["stream"].is_boolean())
                throw ServiceError(400, "stream must be a boolean.");
            stream = body["stream"].get<bool>();
        }
        if (body.contains("model")) {
            if (!body["model"].is_string() || body["model"].get<std::string>().empty())
                throw ServiceError(400, "model must be a non-empty string.");
            model = body["model"].get<std::string>();
        }
        // temperature is only checked, from 0 to 2. Its value reaches the reply only through the
        // echo.
        if (body.contains("temperature") && !body["temperature"].is_null()
            && (!body["temperature"].is_number() || body["temperature"].get<double>() < 0
                || body["temperature"].get<double>() > 2))
            throw ServiceError(400, "temperature must be a number from 0 to 2.");
    } catch (const ServiceError &error) {
        // Every validation failure becomes a 400 invalid_request_error.
        sendJson(response, openAiError(error.what(), "invalid_request_error", ""), 400);
        return;
    }

    // The snapshot is taken after validation, so a rejected request never reads the controls.
    const ControlState state = controls_.snapshot();
    const std::string id = "chatcmpl-" + Secrets::uuidV4();
    const auto created = nowSeconds();
    if (!stream) {
        std::string content;
        const ModelResult result = responder_.reply(messages, maxTokens, replyShape(state, 0),
                                                    [&](const std::string &fragment) {
                                                        content += fragment;
                                                        return true;
                                                    });
        if (!state.modelError.empty() || !result.ok) {
            // The modelError fault wins over the Responder's own error message.
            sendJson(response, openAiError(state.modelError.empty() ? result.error : state.modelError,
                                           "server_error", ""),
                     500);
            return;
        }
        // The echo follows the model text inside the same content, so the reply ends with the
        // model and temperature line.
        content += optionsEcho(model, body);
        sendJson(response, { { "id", id },
                             { "object", "chat.completion" },
                             { "created", created },
                             { "model", model },
                             { "choices", Json::array({ { { "index", 0 },
                                                          { "message", { { "role", "assistant" },
                                                                         { "content", content } } },
                                                          { "finish_reason", "stop" } } }) },
                             { "usage", { { "total_tokens", result.tokens } } } });
        return;
    }

    response.set_chunked_content_provider(
        "text/event-stream",
        guardedProvider([this, messages, maxTokens, state, id, created, model,
                         echo = optionsEcho(model, body)](httplib::DataSink &sink) {
            ChunkWriter writer(sink.write, state);
            // A role-only chunk opens the stream. Failure here means the peer is gone or dropAfter
            // was reached.
            if (!writer.record(completionChunk(id, created, model, { { "role", "assistant" } }, nullptr)))
                return false;
            int sent = 0;
            bool modelFailed = false;
            const ModelResult result = responder_.reply(
                messages, maxTokens, replyShape(state, state.paceMs), [&](const std::string &fragment) {
                    // This is the same two-fragment fault as in handleStreamChat.
                    if (!state.modelError.empty() && sent >= 2) {
                        modelFailed = true;
                        return false;
                    }
                    ++sent;
                    return writer.record(
                        completionChunk(id, created, model, { { "content", fragment } }, nullptr));
                });
            if (writer.dropped() || (result.stopped && !modelFailed))
                return false;
            if (modelFailed || !result.ok) {
                // As the OpenAI API does mid-stream: an error record, and no [DONE].
                const std::string message = modelFailed ? state.modelError : result.error;
                // The error record goes out as a data event with no [DONE] after it.
                if (writer.record("data: " + dump(openAiError(message, "server_error", "")) + "\n\n")
                    && writer.finish())
                    sink.done();
                return !writer.dropped();
            }
            // On success the order is: echo chunk, an empty delta with finish_reason "stop",
            // [DONE], then a flush.
            if (!writer.record(completionChunk(id, created, model, { { "content", echo } }, nullptr))
                || !writer.record(completionChunk(id, created, model, Json::object(), "stop"))
                || !writer.record("data: [DONE]\n\n") || !writer.finish())
                return false;
            sink.done();
            return true;
        }));
}

void DevServer::handleUsage(const httplib::Request &request, httplib::Response &response)
{
    if (!settings_.openAiKeys.count(bearerKey(request))) {
        sendJson(response, openAiError("Incorrect API key provided.", "invalid_request_error",
                                       "invalid_api_key"),
                 401);
        return;
    }
    // A missing query parameter gives an empty date. The usage list is always empty, with a total
    // of 0.
    const std::string date = request.get_param_value("date");
    sendJson(response, { { "object", "list" },
                         { "date", date },
                         { "data", Json::array() },
                         { "total_usage", 0 } });
}

void DevServer::handleModels(const httplib::Request &request, httplib::Response &response)
{
    if (!settings_.openAiKeys.count(bearerKey(request))) {
        sendJson(response, openAiError("Incorrect API key provided.", "invalid_request_error",
                                       "invalid_api_key"),
                 401);
        return;
    }
    Json models = Json::array();
    // Models are listed in the order of offeredModels, all with the same fixed `created` value.
    for (const char *model : offeredModels)
        models.push_back({ { "id", model }, { "object", "model" }, { "created", 1700000000 },
                           { "owned_by", "norvo-dev" } });
    sendJson(response, { { "object", "list" }, { "data", models } });
}

void DevServer::handleControl(const httplib::Request &request, httplib::Response &response)
{
    // Only these two exact address strings are accepted, and any other remote address gets 403.
    if (request.remote_addr != "127.0.0.1" && request.remote_addr != "::1") {
        sendJson(response, { { "error", "The control endpoint answers on loopback only." } }, 403);
        return;
    }
    if (request.method == "GET") {
        sendJson(response, controls_.snapshot().toJson());
        return;
    }
    // Reset restores the state the Controls object was built with and wakes held replies.
    if (request.path == "/control/reset") {
        sendJson(response, controls_.reset());
        return;
    }
    // Invalid JSON becomes a discarded value, which ControlState::apply rejects as not an object.
    const auto changes = nlohmann::json::parse(request.body, nullptr, false);
    try {
        sendJson(response, controls_.apply(changes));
    } catch (const std::exception &error) {
        // Every rejected change answers 400 with its message. The state is unchanged, because
        // Controls::apply keeps only a copy that applied cleanly.
        sendJson(response, { { "error", error.what() } }, 400);
    }
}
