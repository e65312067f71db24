/*
 * Publishes the tray icon as a StatusNotifierItem on the session bus through libdbus. The
 * constructor opens a private connection, serves the object at kPath (introspection, property
 * reads and the click methods) and installs a filter that watches the watcher's bus name. Add
 * registers with the watcher only when a host shows items, and Remove gives the bus name back so
 * the watcher drops the item. Incoming calls run only when TakeClicks pumps the connection; they
 * set flags in TImpl::clicks, which TakeClicks returns and then clears.
 */
#include "platform/SniTrayIcon.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/Sjis.h"

namespace zel {

namespace {

// The one object path registered in the constructor; calls to any other path reach no handler
// here.
constexpr const char* kPath = "/StatusNotifierItem";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kProps = "org.freedesktop.DBus.Properties";
// The upper bound for each call made through Call, so the two such calls in Register block Add for
// at most about a second.
constexpr int kCallMs = 500;

// The reply to Introspect. It must list the same properties as kPropertyNames and AppendProperty,
// and the same methods OnItemCall accepts.
constexpr const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.kde.StatusNotifierItem\">\n"
    "  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
    "  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
    "  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
    "  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
    "  <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
    "  <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "  <method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>\n"
    "  <method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    "</node>\n";

// The order in which GetAll returns the properties; each name must be one that AppendProperty
// knows.
constexpr const char* kPropertyNames[] = {"Category", "Id",       "Title",   "Status",
                                          "WindowId", "IconName", "ToolTip", "ItemIsMenu"};

// libdbus takes the address of a const char* for a string and copies the characters when
// appending, so the pointer only has to live for the call.
void AppendString(DBusMessageIter* it, const std::string& s) {
    const char* p = s.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

}  // namespace

// Shared state behind the icon. Its address is the user data of both the object-path handler and
// the bus filter.
struct TSniTrayIcon::TImpl {
    // Stays null until the constructor has a registered connection with its handler installed;
    // every public call checks it.
    DBusConnection* bus = nullptr;
    std::string service;
    // Sent both as the IconName property and as the tooltip's icon name.
    std::string iconName;
    std::string title;        // UTF-8
    bool wanted = false;      // the engine asked for the icon
    bool registered = false;  // the watcher took it
    TClicks clicks;

    // A private connection must be closed before its last reference is dropped.
    ~TImpl() {
        if (!bus) return;
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }

    // The string value of property name; false for one the item lacks.
    bool AppendProperty(DBusMessageIter* variantParent, const char* name) const {
        // One variant iterator serves every branch: each branch opens exactly one variant in
        // variantParent and closes it, so the caller gets exactly one value.
        DBusMessageIter v;
        auto str = [&](const std::string& s) {
            dbus_message_iter_open_container(variantParent, DBUS_TYPE_VARIANT, "s", &v);
            AppendString(&v, s);
            dbus_message_iter_close_container(variantParent, &v);
        };
        if (!std::strcmp(name, "Category")) str("ApplicationStatus");
        else if (!std::strcmp(name, "Id")) str("zel");
        else if (!std::strcmp(name, "Title")) str(title);
        else if (!std::strcmp(name, "Status")) str("Active");
        else if (!std::strcmp(name, "IconName")) str(iconName);
        else if (!std::strcmp(name, "WindowId")) {
            // The item names no window.
            const dbus_int32_t zero = 0;
            dbus_message_iter_open_container(variantParent, DBUS_TYPE_VARIANT, "i", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &zero);
            dbus_message_iter_close_container(variantParent, &v);
        } else if (!std::strcmp(name, "ItemIsMenu")) {
            const dbus_bool_t no = FALSE;
            dbus_message_iter_open_container(variantParent, DBUS_TYPE_VARIANT, "b", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &no);
            dbus_message_iter_close_container(variantParent, &v);
        } else if (!std::strcmp(name, "ToolTip")) {
            // (icon name, icon pixmaps, title, text)
            DBusMessageIter s, a;
            dbus_message_iter_open_container(variantParent, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &v);
            dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &s);
            AppendString(&s, iconName);
            // The pixmap array is opened and closed empty, so the tooltip carries its icon by name
            // only.
            dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "(iiay)", &a);
            dbus_message_iter_close_container(&s, &a);
            AppendString(&s, title);
            // The tooltip's body text is empty; only the title carries text.
            AppendString(&s, "");
            dbus_message_iter_close_container(&v, &s);
            dbus_message_iter_close_container(variantParent, &v);
        } else {
            return false;
        }
        return true;
    }

    // Takes ownership of reply: it is sent, then our reference is dropped. A null reply is
    // skipped.
    void Reply(DBusMessage* reply) {
        if (!reply) return;
        dbus_connection_send(bus, reply, nullptr);
        dbus_message_unref(reply);
    }

    DBusHandlerResult OnItemCall(DBusMessage* m) {
        if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Introspectable", "Introspect")) {
            DBusMessage* r = dbus_message_new_method_return(m);
            dbus_message_append_args(r, DBUS_TYPE_STRING, &kIntrospection, DBUS_TYPE_INVALID);
            Reply(r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (dbus_message_is_method_call(m, kProps, "Get")) {
            const char* iface = nullptr;
            const char* name = nullptr;
            DBusMessage* r = nullptr;
            // If parsing fails or the interface is another one, r stays null and the caller gets
            // UnknownProperty, just as for a name AppendProperty rejects.
            if (dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name,
                                      DBUS_TYPE_INVALID) &&
                !std::strcmp(iface, kItem)) {
                r = dbus_message_new_method_return(m);
                DBusMessageIter it;
                dbus_message_iter_init_append(r, &it);
                if (!AppendProperty(&it, name)) {
                    dbus_message_unref(r);
                    r = nullptr;
                }
            }
            if (!r) r = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
            Reply(r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // For an interface other than the item's, the reply is an empty dictionary rather than an
        // error.
        if (dbus_message_is_method_call(m, kProps, "GetAll")) {
            DBusMessage* r = dbus_message_new_method_return(m);
            DBusMessageIter it, dict;
            dbus_message_iter_init_append(r, &it);
            dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
            const char* iface = nullptr;
            if (dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID) &&
                !std::strcmp(iface, kItem)) {
                for (const char* name : kPropertyNames) {
                    DBusMessageIter entry;
                    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
                    AppendProperty(&entry, name);
                    dbus_message_iter_close_container(&dict, &entry);
                }
            }
            dbus_message_iter_close_container(&it, &dict);
            Reply(r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // Activate sets left and ContextMenu sets right; SecondaryActivate and Scroll are accepted
        // but set nothing. A flag stays set until TakeClicks clears it, so several clicks between
        // two takes count once.
        const bool activate = dbus_message_is_method_call(m, kItem, "Activate");
        const bool menu = dbus_message_is_method_call(m, kItem, "ContextMenu");
        if (activate || menu || dbus_message_is_method_call(m, kItem, "SecondaryActivate") ||
            dbus_message_is_method_call(m, kItem, "Scroll")) {
            if (activate) clicks.left = true;
            if (menu) clicks.right = true;
            // An answer is sent only when the caller expects one.
            if (!dbus_message_get_no_reply(m)) Reply(dbus_message_new_method_return(m));
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // Declined, so libdbus deals with any other call.
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // The watcher came or went.
    DBusHandlerResult OnSignal(DBusMessage* m) {
        if (!dbus_message_is_signal(m, "org.freedesktop.DBus", "NameOwnerChanged"))
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before, DBUS_TYPE_STRING,
                                   &after, DBUS_TYPE_INVALID) ||
            std::strcmp(name, kWatcher) != 0)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        // Changes to the watcher matter only while the engine wants the icon.
        if (!wanted) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        // A non-empty new owner means a watcher has appeared. This is only flagged; nothing is
        // registered here, and registered keeps its value.
        if (*after) {
            clicks.shellRestarted = true;
        } else if (registered) {
            registered = false;
            clicks.areaLost = true;
        }
        // Every path returns not-yet-handled, so other filters and handlers still see the signal.
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // A blocking call (at most kCallMs); the reply or nullptr.
    DBusMessage* Call(DBusMessage* m) {
        DBusError err;
        dbus_error_init(&err);
        // Nothing is dispatched while this waits. An error reply or a timeout yields nullptr, and
        // the error text is discarded.
        DBusMessage* r = dbus_connection_send_with_reply_and_block(bus, m, kCallMs, &err);
        // The request is consumed here, whatever the outcome.
        dbus_message_unref(m);
        dbus_error_free(&err);
        return r;
    }

    // A watcher runs and a host shows its items.
    bool AreaShown() {
        // Reads the watcher's IsStatusNotifierHostRegistered. No reply, or a value that is not a
        // boolean, counts as not shown.
        DBusMessage* m = dbus_message_new_method_call(kWatcher, "/StatusNotifierWatcher", kProps, "Get");
        const char* iface = kWatcher;
        const char* prop = "IsStatusNotifierHostRegistered";
        dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID);
        DBusMessage* r = Call(m);
        if (!r) return false;
        bool shown = false;
        DBusMessageIter it, v;
        if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&it, &v);
            if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t b = FALSE;
                dbus_message_iter_get_basic(&v, &b);
                shown = b;
            }
        }
        dbus_message_unref(r);
        return shown;
    }

    bool Register() {
        // Without a host nothing would display the item, so no bus name is taken.
        if (!AreaShown()) return false;
        DBusError err;
        dbus_error_init(&err);
        // DO_NOT_QUEUE makes a taken name fail at once instead of waiting. ALREADY_OWNER covers
        // Add being called again after a registration.
        const int owner = dbus_bus_request_name(bus, service.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
        dbus_error_free(&err);
        if (owner != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER && owner != DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER)
            return false;
        DBusMessage* m =
            dbus_message_new_method_call(kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem");
        const char* s = service.c_str();
        dbus_message_append_args(m, DBUS_TYPE_STRING, &s, DBUS_TYPE_INVALID);
        DBusMessage* r = Call(m);
        const bool ok = r && dbus_message_get_type(r) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        if (r) dbus_message_unref(r);
        // On failure the name is given back, so no item is left half registered.
        if (!ok) {
            dbus_error_init(&err);
            dbus_bus_release_name(bus, service.c_str(), &err);
            dbus_error_free(&err);
        }
        return ok;
    }

    // Does not block: it moves whatever data is ready (timeout 0), then dispatches every queued
    // message, which runs OnItemCall and OnSignal on this thread.
    void Pump() {
        if (!bus) return;
        dbus_connection_read_write(bus, 0);
        while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
        }
    }
};

namespace {

// C callbacks for libdbus; self is the TImpl pointer given when each was registered.
DBusHandlerResult ItemMessage(DBusConnection*, DBusMessage* m, void* self) {
    return static_cast<TSniTrayIcon::TImpl*>(self)->OnItemCall(m);
}

DBusHandlerResult BusSignal(DBusConnection*, DBusMessage* m, void* self) {
    return static_cast<TSniTrayIcon::TImpl*>(self)->OnSignal(m);
}

}  // namespace

namespace {

// The session bus this process names: DBUS_SESSION_BUS_ADDRESS, else the bus
// socket in $XDG_RUNTIME_DIR; empty for none (no bus is ever started).
std::string SessionBusAddress() {
    // An explicit address takes precedence; an empty value counts as unset.
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (!run || !*run) return {};
    const std::string socket = std::string(run) + "/bus";
    // The socket must already be usable now; nothing is started here.
    if (::access(socket.c_str(), R_OK | W_OK) != 0) return {};
    return "unix:path=" + socket;
}

}  // namespace

bool SessionBusAvailable() { return !SessionBusAddress().empty(); }

TSniTrayIcon::TSniTrayIcon(std::string iconName) : impl_(std::make_unique<TImpl>()) {
    impl_->iconName = std::move(iconName);
    // The process id keeps the name distinct from that of another running copy.
    impl_->service = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    // Opened by its address as it is now (libdbus's own idea of the session
    // bus is fixed at its first use in the process, and may start a bus).
    const std::string address = SessionBusAddress();
    // With no bus the object still works: Connected is false, and Add returns false but still
    // records the title and the wish.
    if (address.empty()) return;
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &err);
    // A private connection must say Hello to the bus before it has a unique name and can own
    // names.
    if (bus && !dbus_bus_register(bus, &err)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    dbus_error_free(&err);
    if (!bus) return;
    // Losing the session bus must not end the process.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // Only the message function is set; unregistering needs no callback.
    static const DBusObjectPathVTable vtable = {nullptr, ItemMessage, nullptr, nullptr, nullptr, nullptr};
    // On failure impl_->bus stays null, so the object behaves as though there were no bus.
    if (!dbus_connection_register_object_path(bus, kPath, &vtable, impl_.get())) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        return;
    }
    // The filter sees every message on the connection; the match rule asks the bus daemon to route
    // NameOwnerChanged for the watcher's name only, without waiting for an answer.
    dbus_connection_add_filter(bus, BusSignal, impl_.get(), nullptr);
    dbus_bus_add_match(bus,
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                       nullptr);
    // Set last, so any failure above leaves bus null.
    impl_->bus = bus;
}

// Remove also clears wanted; TImpl's destructor then closes the connection.
TSniTrayIcon::~TSniTrayIcon() { Remove(); }

bool TSniTrayIcon::Connected() const { return impl_->bus != nullptr; }

// The title and the wish are stored even without a bus, so later property reads carry the title.
bool TSniTrayIcon::Add(const std::string& sjisTip) {
    impl_->title = SjisToUtf8(sjisTip);
    impl_->wanted = true;
    if (!impl_->bus) return false;
    // Register may block for up to kCallMs on each of its calls.
    impl_->registered = impl_->Register();
    return impl_->registered;
}

void TSniTrayIcon::Remove() {
    impl_->wanted = false;
    // There is nothing to undo when the item was never registered.
    if (!impl_->bus || !impl_->registered) return;
    // The watcher drops an item whose name goes away.
    DBusError err;
    dbus_error_init(&err);
    dbus_bus_release_name(impl_->bus, impl_->service.c_str(), &err);
    dbus_error_free(&err);
    // Flushing sends the release before the connection can be closed.
    dbus_connection_flush(impl_->bus);
    impl_->registered = false;
}

// Incoming item calls and watcher signals are handled only here, so they get answered only as
// often as the engine takes clicks.
ITrayIcon::TClicks TSniTrayIcon::TakeClicks() {
    impl_->Pump();
    TClicks c = impl_->clicks;
    impl_->clicks = {};
    return c;
}

}  // namespace zel
