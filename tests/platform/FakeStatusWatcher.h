// A session bus of the tests' own (a private dbus-daemon, its address put in
// DBUS_SESSION_BUS_ADDRESS) and a stand-in for the desktop's
// StatusNotifierWatcher, for the tray icon's tests and the end-to-end runs.
#pragma once

#include <dbus/dbus.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::test {

// The watcher's bus name is also the interface Message expects on RegisterStatusNotifierItem
// calls. kProps is the interface of the Get calls it answers.
inline constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kProps = "org.freedesktop.DBus.Properties";

// A dbus-daemon for this test program alone.
class PrivateBus {
public:
    PrivateBus() {
        // The daemon forks away from popen's shell and prints two lines, its address and then its
        // pid. If popen fails, address stays empty and the environment is left unchanged.
        FILE* p = ::popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
        if (!p) return;
        char line[512];
        // strcspn cuts the line at its newline so no line break reaches setenv.
        if (std::fgets(line, sizeof line, p)) address = std::string(line, std::strcspn(line, "\n"));
        if (std::fgets(line, sizeof line, p)) pid = std::atoi(line);
        ::pclose(p);
        if (!address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() {
        // pclose does not end the forked daemon, so it is stopped here by the printed pid. With no
        // pid read, it is left alone.
        if (pid > 0) ::kill(pid, SIGTERM);
    }
    std::string address;
    int pid = 0;
};

inline PrivateBus& Bus() {
    // The function-local static starts one daemon per test program on first use; every helper
    // below reaches it through here.
    static PrivateBus bus;
    return bus;
}

inline DBusConnection* Connect() {
    DBusError err;
    dbus_error_init(&err);
    // Each caller owns a private connection and must Close it. Registering gives the connection a
    // unique bus name, and one that cannot register is dropped, so callers see only nullptr.
    DBusConnection* c = dbus_connection_open_private(Bus().address.c_str(), &err);
    if (c && !dbus_bus_register(c, &err)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    dbus_error_free(&err);
    if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

// Private connections must be closed before their last unref.
inline void Close(DBusConnection* c) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

// The watcher a desktop runs: takes registrations and says whether a host shows them.
class FakeWatcher {
public:
    explicit FakeWatcher(bool host) : host_(host) {
        bus_ = Connect();
        if (!bus_) return;
        DBusError err;
        dbus_error_init(&err);
        // With DO_NOT_QUEUE, the request fails at once if the name is already owned, rather than
        // waiting in line.
        dbus_bus_request_name(bus_, kWatcher, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
        dbus_error_free(&err);
        static const DBusObjectPathVTable vtable = {nullptr, &FakeWatcher::Message, nullptr, nullptr, nullptr, nullptr};
        dbus_connection_register_object_path(bus_, "/StatusNotifierWatcher", &vtable, this);
        // Message runs on this thread. The 10 ms timeout bounds how long the destructor's stop_
        // takes to be seen, and the loop also ends when the connection drops.
        thread_ = std::thread([this] {
            while (!stop_ && dbus_connection_read_write_dispatch(bus_, 10)) {
            }
        });
    }
    ~FakeWatcher() {
        // Stop and join before closing, so the connection outlives the loop that dispatches on it.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (bus_) Close(bus_);
    }
    std::vector<std::string> Items() {
        std::lock_guard<std::mutex> l(m_);
        return items_;
    }

private:
    static DBusHandlerResult Message(DBusConnection* c, DBusMessage* m, void* self) {
        auto* w = static_cast<FakeWatcher*>(self);
        DBusMessage* r = nullptr;
        // Records the string argument, or an empty string when none was read, and replies with an
        // empty return.
        if (dbus_message_is_method_call(m, kWatcher, "RegisterStatusNotifierItem")) {
            const char* item = nullptr;
            dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &item, DBUS_TYPE_INVALID);
            std::lock_guard<std::mutex> l(w->m_);
            w->items_.push_back(item ? item : "");
            r = dbus_message_new_method_return(m);
        } else if (dbus_message_is_method_call(m, kProps, "Get")) {
            r = dbus_message_new_method_return(m);
            DBusMessageIter it, v;
            dbus_message_iter_init_append(r, &it);
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "b", &v);
            const dbus_bool_t b = w->host_ ? TRUE : FALSE;
            dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b);
            dbus_message_iter_close_container(&it, &v);
        } else {
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        }
        dbus_connection_send(c, r, nullptr);
        dbus_message_unref(r);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    bool host_;
    DBusConnection* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<std::string> items_;
};

// Calls METHOD of the item SERVICE; the reply's first string, or "" (an
// empty reply), or "error".
inline std::string CallItem(const std::string& service, const char* iface, const char* method,
                            const std::vector<const char*>& strings, bool twoInts) {
    DBusConnection* c = Connect();
    DBusMessage* m = dbus_message_new_method_call(service.c_str(), "/StatusNotifierItem", iface, method);
    for (const char* s : strings) dbus_message_append_args(m, DBUS_TYPE_STRING, &s, DBUS_TYPE_INVALID);
    if (twoInts) {
        const dbus_int32_t x = 10, y = 20;
        dbus_message_append_args(m, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
    }
    DBusError err;
    dbus_error_init(&err);
    // Blocks for up to 2000 ms; a timeout or an error reply leaves r null, so the result stays
    // "error".
    DBusMessage* r = dbus_connection_send_with_reply_and_block(c, m, 2000, &err);
    dbus_message_unref(m);
    std::string out = "error";
    if (r) {
        out.clear();
        DBusMessageIter it, v;
        if (dbus_message_iter_init(r, &it)) {
            // A Properties Get reply holds its value in a variant. Stepping inside lets one string
            // check serve both reply kinds, so a v(s) reply yields its string.
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
                dbus_message_iter_recurse(&it, &v);
                it = v;
            }
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
                const char* s = nullptr;
                dbus_message_iter_get_basic(&it, &s);
                out = s;
            }
        }
        dbus_message_unref(r);
    }
    dbus_error_free(&err);
    Close(c);
    return out;
}

inline bool NameHasOwner(const std::string& name) {
    DBusConnection* c = Connect();
    DBusError err;
    dbus_error_init(&err);
    // An error from the query reads as false.
    const bool has = dbus_bus_name_has_owner(c, name.c_str(), &err);
    dbus_error_free(&err);
    Close(c);
    return has;
}

}  // namespace zel::test
