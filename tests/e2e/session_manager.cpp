// A session manager for tests, on libSM: it takes clients, prints what they tell it, one line
// an event, and acts on commands read from standard input:
//   save          a checkpoint, as xsm's Checkpoint sends it: every client saves itself, may
//                 interact, and the session goes on
//   logout        a shutdown that allows interaction; when every client is done and none
//                 cancelled, each is told to die
//   logout-errors, logout-none
//                 a shutdown that lets clients interact only about errors, or not at all
// SIGTERM is xsm's system-shutdown path: a fast shutdown without interaction, then die.
// Like xsm, it lets in only clients that know the MIT-MAGIC-COOKIE-1 it writes into the ICE
// authority file (libICE's IceAuthFileName(): $ICEAUTHORITY, else
// $XDG_RUNTIME_DIR/ICEauthority, else ~/.ICEauthority), and takes its entries out again on exit.
// It prints "SESSION_MANAGER=<ids>" first. Events:
//   registered N | property N NAME VALUE | interact-request N | interact-done N cancel|go
//   save-done N | shutdown-cancelled | die N | closed N | refused (a connection without the
//   cookie)
// where N numbers the clients in the order they connected.
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Client {
    int number = 0;
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
    bool saving = false;
    bool interacting = false;
};

std::map<SmsConn, Client> clients;
int nextNumber = 1;
bool shuttingDown = false;
bool cancelled = false;
std::vector<SmsConn> waitingToInteract;
// Every accepted connection, also those whose client has not set up the session protocol yet.
std::vector<IceConn> connections;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

Client& clientOf(SmsConn sms)
{
    return clients[sms];
}

void grantNextInteraction()
{
    for (const auto& [sms, client] : clients) {
        if (client.interacting)
            return; // one at a time
    }
    if (waitingToInteract.empty())
        return;
    SmsConn next = waitingToInteract.front();
    waitingToInteract.erase(waitingToInteract.begin());
    clientOf(next).interacting = true;
    SmsInteract(next);
}

void finishIfDone()
{
    for (const auto& [sms, client] : clients) {
        if (client.saving)
            return;
    }
    if (!shuttingDown)
        return;
    shuttingDown = false;
    if (cancelled) {
        cancelled = false;
        return;
    }
    for (const auto& [sms, client] : clients) {
        say("die %d", client.number);
        SmsDie(sms);
    }
}

Status registerClient(SmsConn sms, SmPointer, char* previousId)
{
    char* id = SmsGenerateClientID(sms);
    SmsRegisterClientReply(sms, id);
    std::free(id);
    if (previousId)
        std::free(previousId);
    say("registered %d", clientOf(sms).number);
    return 1;
}

void interactRequest(SmsConn sms, SmPointer, int)
{
    say("interact-request %d", clientOf(sms).number);
    waitingToInteract.push_back(sms);
    grantNextInteraction();
}

void interactDone(SmsConn sms, SmPointer, Bool cancelShutdown)
{
    Client& client = clientOf(sms);
    client.interacting = false;
    say("interact-done %d %s", client.number, cancelShutdown ? "cancel" : "go");
    if (cancelShutdown && shuttingDown && !cancelled) {
        cancelled = true;
        say("shutdown-cancelled");
        for (const auto& [other, unused] : clients)
            SmsShutdownCancelled(other);
        waitingToInteract.clear();
    }
    grantNextInteraction();
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn sms, SmPointer)
{
    SmsSaveYourselfPhase2(sms);
}

void saveYourselfDone(SmsConn sms, SmPointer, Bool success)
{
    Client& client = clientOf(sms);
    client.saving = false;
    say("save-done %d %s", client.number, success ? "ok" : "failed");
    finishIfDone();
}

void setProperties(SmsConn sms, SmPointer, int count, SmProp** props)
{
    for (int i = 0; i < count; ++i) {
        std::string value;
        for (int v = 0; v < props[i]->num_vals; ++v) {
            if (!value.empty())
                value += ' ';
            const auto* bytes = static_cast<const unsigned char*>(props[i]->vals[v].value);
            if (std::strcmp(props[i]->type, SmCARD8) == 0)
                value += std::to_string(bytes[0]);
            else
                value.append(reinterpret_cast<const char*>(bytes), props[i]->vals[v].length);
        }
        say("property %d %s %s", clientOf(sms).number, props[i]->name, value.c_str());
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn sms, SmPointer)
{
    SmsReturnProperties(sms, 0, nullptr);
}

void closeConnection(SmsConn sms, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    const Client client = clientOf(sms);
    say("closed %d", client.number);
    waitingToInteract.erase(std::remove(waitingToInteract.begin(), waitingToInteract.end(), sms),
                            waitingToInteract.end());
    connections.erase(std::remove(connections.begin(), connections.end(), client.ice),
                      connections.end());
    IceSetShutdownNegotiation(client.ice, False);
    IceCloseConnection(client.ice);
    SmsCleanUp(sms);
    clients.erase(sms);
    grantNextInteraction();
    finishIfDone();
}

Status newClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    Client& client = clientOf(sms);
    client.number = nextNumber++;
    client.sms = sms;
    client.ice = SmsGetIceConnection(sms);
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

// Only a client holding the cookie gets in, whatever host it comes from.
Bool noHost(char*)
{
    return False;
}

// The entries this manager adds to the ICE authority file: for each listening address one for
// the ICE protocol and one for XSMP, with a fresh cookie each, as xsm makes them.
std::vector<IceAuthDataEntry> authEntries;

bool sameEntry(const IceAuthFileEntry& entry, const IceAuthDataEntry& ours)
{
    return std::strcmp(entry.protocol_name, ours.protocol_name) == 0 &&
           std::strcmp(entry.network_id, ours.network_id) == 0;
}

// Rewrites the authority file with its other entries kept, and ours added when `add`.
bool writeAuthority(bool add)
{
    const char* path = IceAuthFileName();
    if (!path)
        return false;
    if (IceLockAuthFile(path, 10, 2, 600) != IceAuthLockSuccess)
        return false;
    std::vector<IceAuthFileEntry*> kept;
    if (FILE* in = std::fopen(path, "rb")) {
        while (IceAuthFileEntry* entry = IceReadAuthFileEntry(in)) {
            const bool ours = std::any_of(authEntries.begin(), authEntries.end(),
                                          [&](const auto& e) { return sameEntry(*entry, e); });
            if (ours)
                IceFreeAuthFileEntry(entry);
            else
                kept.push_back(entry);
        }
        std::fclose(in);
    }
    const std::string temporary = std::string(path) + ".skyvane-test-sm";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    bool ok = out != nullptr;
    for (IceAuthFileEntry* entry : kept) {
        ok = ok && IceWriteAuthFileEntry(out, entry);
        IceFreeAuthFileEntry(entry);
    }
    if (add) {
        for (IceAuthDataEntry& e : authEntries) {
            IceAuthFileEntry entry{};
            entry.protocol_name = e.protocol_name;
            entry.network_id = e.network_id;
            entry.auth_name = e.auth_name;
            entry.auth_data_length = e.auth_data_length;
            entry.auth_data = e.auth_data;
            ok = ok && IceWriteAuthFileEntry(out, &entry);
        }
    }
    if (out)
        ok = std::fclose(out) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path) == 0;
    IceUnlockAuthFile(path);
    return ok;
}

bool setUpAuthentication(int count, IceListenObj* listeners)
{
    for (int i = 0; i < count; ++i) {
        for (const char* protocol : {"ICE", "XSMP"}) {
            IceAuthDataEntry entry{};
            entry.protocol_name = const_cast<char*>(protocol);
            entry.network_id = IceGetListenConnectionString(listeners[i]);
            entry.auth_name = const_cast<char*>("MIT-MAGIC-COOKIE-1");
            entry.auth_data = IceGenerateMagicCookie(16);
            entry.auth_data_length = 16;
            authEntries.push_back(entry);
        }
        IceSetHostBasedAuthProc(listeners[i], noHost);
    }
    IceSetPaAuthData(static_cast<int>(authEntries.size()), authEntries.data());
    return writeAuthority(true);
}

void removeAuthentication()
{
    if (!authEntries.empty())
        writeAuthority(false);
}

void saveYourself(int saveType, bool shutdown, int interactStyle, bool fast)
{
    shuttingDown = shutdown;
    cancelled = false;
    for (auto& [sms, client] : clients) {
        client.saving = true;
        SmsSaveYourself(sms, saveType, shutdown ? True : False, interactStyle, fast ? True : False);
    }
    finishIfDone();
}

void command(const std::string& line)
{
    if (line == "save")
        saveYourself(SmSaveBoth, false, SmInteractStyleAny, false);
    else if (line == "logout")
        saveYourself(SmSaveBoth, true, SmInteractStyleAny, false);
    else if (line == "logout-errors")
        saveYourself(SmSaveBoth, true, SmInteractStyleErrors, false);
    else if (line == "logout-none")
        saveYourself(SmSaveBoth, true, SmInteractStyleNone, false);
}

volatile std::sig_atomic_t terminating = 0;
int wakeUp[2] = {-1, -1};

void onTerminate(int)
{
    terminating = 1;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wakeUp[1], &byte, 1);
}

} // namespace

int main()
{
    char error[256] = {};
    if (!SmsInitialize("skyvane-test-sm", "1.0", newClient, nullptr, noHost, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    if (!setUpAuthentication(count, listeners)) {
        std::fprintf(stderr, "session_manager: cannot write the ICE authority file %s\n",
                     IceAuthFileName());
        return 1;
    }
    std::atexit(removeAuthentication);
    if (pipe(wakeUp) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigaction(SIGTERM, &action, nullptr);
    // A client that ends at DIE may be gone before the manager writes to it again; libICE's
    // default answer to that would end the manager.
    std::signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler([](IceConn) {});
    bool shutdownStarted = false;
    bool stdinOpen = true;
    char* ids = IceComposeNetworkIdList(count, listeners);
    say("SESSION_MANAGER=%s", ids);
    std::free(ids);

    std::string pending;
    for (;;) {
        // The system shuts down: every client saves at once without a word, then dies; the
        // manager ends when the last one is gone.
        if (terminating && !shutdownStarted) {
            shutdownStarted = true;
            saveYourself(SmSaveBoth, true, SmInteractStyleNone, true);
        }
        if (shutdownStarted && clients.empty())
            return 0;
        std::vector<pollfd> fds;
        fds.push_back({stdinOpen ? STDIN_FILENO : -1, POLLIN, 0});
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        const std::vector<IceConn> polled = connections;
        for (IceConn ice : polled)
            fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        fds.push_back({wakeUp[0], POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds.back().revents & POLLIN) {
            char byte;
            [[maybe_unused]] const ssize_t got = read(wakeUp[0], &byte, 1);
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                // The test is done with it; during a shutdown the clients are still waited for.
                if (!shutdownStarted)
                    return 0;
                stdinOpen = false;
            } else {
                pending.append(buffer, static_cast<size_t>(got));
            }
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                command(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!(fds[1 + i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listeners[i], &status);
            if (!ice)
                continue;
            IceConnectStatus state;
            while ((state = IceConnectionStatus(ice)) == IceConnectPending)
                IceProcessMessages(ice, nullptr, nullptr);
            if (state == IceConnectAccepted) {
                connections.push_back(ice);
            } else {
                say("refused");
                IceCloseConnection(ice);
            }
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!(fds[1 + count + i].revents & (POLLIN | POLLHUP)))
                continue;
            if (IceProcessMessages(polled[i], nullptr, nullptr) != IceProcessMessagesIOError)
                continue;
            bool known = false;
            for (auto& [sms, client] : clients) {
                if (client.ice == polled[i]) {
                    closeConnection(sms, nullptr, 0, nullptr);
                    known = true;
                    break;
                }
            }
            if (!known) {
                connections.erase(std::remove(connections.begin(), connections.end(), polled[i]),
                                  connections.end());
                IceCloseConnection(polled[i]);
            }
        }
    }
}
