// norvo-devservice: a development Norvo service for running the whole product on one machine and
// for the end-to-end tests. See the README section "Development service" for its options.

#include "BuildSettings.h"
#include "Controls.h"
#include "DevServer.h"
#include "Responder.h"
#include "ServiceStore.h"
#include "TokenGate.h"
#include "WireCipher.h"

#include <curl/curl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char usage[] = R"(Usage: norvo-devservice [options]

  --port N              listen on 127.0.0.1:N (default 8787; 0 picks a free port)
  --port-file PATH      write the bound port to PATH once listening
  --db PATH             the service's SQLite file (default: a temporary file, removed at exit)
  --use-stream 0|1      the "useStream" of appConfig: 1 makes the client ask for single replies
  --pace-ms N           pause between two streamed fragments (default 30)
  --openai-key KEY      a key that /v1/chat/completions, /v1/usage and /v1/models accept (repeatable)
  --upstream URL        relay chats to this OpenAI-compatible endpoint instead of the built-in model
  --upstream-key KEY    the API key for --upstream
  --upstream-model NAME the model name sent upstream (default gpt-3.5-turbo)
  --delay-ms N          wait N ms before answering each service request
  --drop-after N        close streamed replies after N records
  --fail 401|500        answer every service request with this failure
  --chunks N[,N...]     cut streamed replies into HTTP chunks of these sizes, in turn
  --model-error TEXT    make the model fail with this message
  --verbose             print one line per request (method, path, status; for chat completions
                        also the model and temperature asked for), and for each chat request
                        the roles of its context entries (never their texts)
  --help                show this text
The control endpoint (GET/POST /control, POST /control/reset, loopback only) switches the same
settings while the service runs; see README.md.
)";

struct Options {
    int port = 8787;
    std::string portFile;
    std::string dbPath;
    std::set<std::string> openAiKeys;
    std::string upstream;
    std::string upstreamKey;
    std::string upstreamModel = "gpt-3.5-turbo";
    bool verbose = false;
    ControlState controls;
};

[[noreturn]] void fail(const std::string &message)
{
    std::cerr << "norvo-devservice: " << message << "\n(--help lists the options)" << std::endl;
    std::exit(2);
}

int parseInt(const std::string &text, const std::string &option, int min, int max)
{
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        if (used == text.size() && value >= min && value <= max)
            return static_cast<int>(value);
    } catch (const std::exception &) {
    }
    fail(option + " expects a number from " + std::to_string(min) + " to " + std::to_string(max));
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    nlohmann::json controlChanges = nlohmann::json::object();
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << usage;
            std::exit(0);
        }
        if (option == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            fail("missing value for " + option);
        const std::string value = argv[++i];
        if (option == "--port")
            options.port = parseInt(value, option, 0, 65535);
        else if (option == "--port-file")
            options.portFile = value;
        else if (option == "--db")
            options.dbPath = value;
        else if (option == "--use-stream")
            controlChanges["useStream"] = value;
        else if (option == "--pace-ms")
            controlChanges["paceMs"] = parseInt(value, option, 0, 60000);
        else if (option == "--openai-key")
            options.openAiKeys.insert(value);
        else if (option == "--upstream")
            options.upstream = value;
        else if (option == "--upstream-key")
            options.upstreamKey = value;
        else if (option == "--upstream-model")
            options.upstreamModel = value;
        else if (option == "--delay-ms")
            controlChanges["delayMs"] = parseInt(value, option, 0, 600000);
        else if (option == "--drop-after")
            controlChanges["dropAfter"] = parseInt(value, option, -1, 1000000);
        else if (option == "--fail")
            controlChanges["fail"] = parseInt(value, option, 0, 599);
        else if (option == "--model-error")
            controlChanges["modelError"] = value;
        else if (option == "--chunks") {
            nlohmann::json sizes = nlohmann::json::array();
            std::size_t start = 0;
            while (start <= value.size()) {
                const std::size_t comma = std::min(value.find(',', start), value.size());
                sizes.push_back(parseInt(value.substr(start, comma - start), option, 1, 1 << 20));
                start = comma + 1;
            }
            controlChanges["chunks"] = sizes;
        } else
            fail("unknown option " + option);
    }
    try {
        options.controls.apply(controlChanges);
    } catch (const std::exception &error) {
        fail(error.what());
    }
    if (options.upstream.empty() != options.upstreamKey.empty())
        fail("--upstream and --upstream-key go together");
    return options;
}

std::string makeTemporaryDatabase()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "norvo-devservice-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        fail("cannot create a temporary database file");
    close(fd);
    return pattern;
}

void writePortFile(const std::string &path, int port)
{
    // Written whole under a temporary name, then renamed, so a reader never sees half a number.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << '\n';
        if (!out)
            fail("cannot write " + temporary);
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        fail("cannot write " + path + ": " + error.message());
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);

    // SIGINT and SIGTERM are taken by one waiting thread, which stops the server; every other
    // thread (the server's pool included) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    curl_global_init(CURL_GLOBAL_DEFAULT);
    const bool temporaryDatabase = options.dbPath.empty();
    const std::string dbPath = temporaryDatabase ? makeTemporaryDatabase() : options.dbPath;

    int status = 0;
    try {
        ServiceStore store(dbPath);
        const WireCipher cipher(BuildSettings::requestKey, BuildSettings::replyKey);
        std::unique_ptr<Responder> responder;
        if (options.upstream.empty())
            responder = std::make_unique<BuiltInResponder>();
        else
            responder = std::make_unique<UpstreamResponder>(options.upstream, options.upstreamKey,
                                                            options.upstreamModel);
        Controls controls(options.controls);
        DevServer server(store, cipher, *responder, controls,
                         DevServer::Settings { options.openAiKeys, options.verbose });

        // The HTTP server listens on a port of its own; clients reach it through the gate.
        const int innerPort = server.http().bind_to_any_port("127.0.0.1");
        if (innerPort <= 0)
            throw std::runtime_error("cannot bind to a free port on 127.0.0.1");
        TokenGate gate(innerPort);
        const int port = gate.bind(options.port);
        if (port <= 0)
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port));
        if (!options.portFile.empty())
            writePortFile(options.portFile, port);

        std::thread stopper([&server, &gate, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            gate.stop();
            server.http().stop();
        });
        stopper.detach();
        std::thread gateThread([&gate] { gate.run(); });

        std::cout << "Norvo development service on http://127.0.0.1:" << port << "/ ("
                  << (options.upstream.empty() ? "built-in model" : "relaying to the upstream model")
                  << ", " << options.openAiKeys.size() << " OpenAI key(s) accepted, database "
                  << (temporaryDatabase ? "temporary" : dbPath) << ")" << std::endl;
        const bool listened = server.http().listen_after_bind();
        gate.stop();
        gateThread.join();
        if (!listened)
            throw std::runtime_error("the server stopped unexpectedly");
    } catch (const std::exception &error) {
        std::cerr << "norvo-devservice: " << error.what() << std::endl;
        status = 1;
    }
    if (temporaryDatabase) {
        std::error_code ignored;
        std::filesystem::remove(dbPath, ignored);
        std::filesystem::remove(dbPath + "-journal", ignored);
    }
    curl_global_cleanup();
    return status;
}
