// The built program ended by the system (log-out, shutdown, a terminal's Ctrl+C or hang-up) as
// "Beigt darbu" ends it, under a real X display.
#include "platform/fb/database.h"
#include "platform/fb/dataset.h"
#include "platform/registry.h"
#include "tests/support/testdb.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

// The user's side of the display: finds a top-level window by the start of its title and
// presses a key in it, as a keyboard would.
class Display
{
public:
    // A null display name makes xcb use the DISPLAY environment variable; on a failed connection
    // m_root stays 0, which open reports.
    Display()
        : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect)
    {
        if (xcb_connection_has_error(m_connection.get()) == 0)
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
    }

    bool open() const { return m_root != 0; }

    // The first mapped window whose title starts so; 0 when none does yet.
    xcb_window_t windowTitled(const QByteArray &start) const
    {
        xcb_connection_t *c = m_connection.get();
        const xcb_atom_t name = atom("_NET_WM_NAME");
        const auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, m_root), nullptr));
        if (!tree)
            return 0;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const auto attributes = reply(xcb_get_window_attributes_reply(
                    c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const auto title = reply(xcb_get_property_reply(
                    c,
                    xcb_get_property(c, 0, children[i], name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                    nullptr));
            if (title
                && QByteArray(static_cast<const char *>(xcb_get_property_value(title.get())),
                              xcb_get_property_value_length(title.get()))
                           .startsWith(start))
                return children[i];
        }
        return 0;
    }

    // Sends a synthetic press followed by a release; flushing pushes both to the server at once,
    // so the caller need not wait.
    void press(xcb_window_t window, xcb_keysym_t key) const
    {
        xcb_connection_t *c = m_connection.get();
        for (const int type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t event = {};
            event.response_type = uint8_t(type);
            event.detail = keycode(key);
            event.time = XCB_CURRENT_TIME;
            event.root = m_root;
            event.event = window;
            event.same_screen = 1;
            xcb_send_event(c, 0, window, 0, reinterpret_cast<const char *>(&event));
        }
        xcb_flush(c);
    }

private:
    // Every xcb reply is allocated with malloc and must be freed by the caller; wrapping it frees
    // it on each return path.
    template<typename T>
    static std::unique_ptr<T, decltype(&std::free)> reply(T *data)
    {
        return {data, &std::free};
    }

    // With only_if_exists set, a name the server has not interned yet gives XCB_ATOM_NONE instead
    // of a new atom.
    xcb_atom_t atom(const char *name) const
    {
        xcb_connection_t *c = m_connection.get();
        const auto found = reply(xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 1, uint16_t(qstrlen(name)), name), nullptr));
        return found ? found->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The mapping lists keysyms_per_keycode symbols for each keycode from min_keycode on; with 4
    // per keycode and a minimum of 8, a match at index 10 gives 8 + 10 / 4 = 10. Returns 0 when
    // the keysym is absent.
    xcb_keycode_t keycode(xcb_keysym_t key) const
    {
        xcb_connection_t *c = m_connection.get();
        const xcb_setup_t *setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const auto map = reply(xcb_get_keyboard_mapping_reply(
                c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr));
        if (!map)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
        for (int i = 0; i < count * map->keysyms_per_keycode; ++i) {
            if (syms[i] == key)
                return xcb_keycode_t(setup->min_keycode + i / map->keysyms_per_keycode);
        }
        return 0;
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    xcb_window_t m_root = 0;
};

constexpr xcb_keysym_t returnKey = 0xff0d;

// Polls every 50 ms until ready holds, returning false once the deadline has passed.
bool waitFor(const std::function<bool()> &ready, int seconds)
{
    const QDeadlineTimer deadline(seconds * 1000);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(EndSignals, EndTheProgramAsBeigtDarbuWithItsLogonRecordClosed)
{
    // Skipped unless the Qt platform plugin is xcb, since the test drives real X windows.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
        GTEST_SKIP() << "run under a virtual X display (EndSignals.UnderVirtualDisplay)";
    const Display display;
    ASSERT_TRUE(display.open());

    // Each signal gets a new database and a new configuration directory, so one run's logon record
    // does not count toward the next.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // A new database, the one listed; its built-in user logs on with the password left empty.
        testsupport::TestDatabaseFile file(QStringLiteral("main"),
                                           testsupport::createMainSchemaDatabase);
        QTemporaryDir config;
        const QString former = platform::Registry::testFile();
        // The registry file is pointed into the temporary configuration directory only while the
        // database entry is written, then restored, so the test's own registry is left as it was.
        platform::Registry::setTestFile(config.filePath(QStringLiteral("OSTRELM/registry.ini")));
        {
            platform::Registry registry;
            ASSERT_TRUE(
                    registry.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Bazes"), true));
            registry.writeString(QStringLiteral("Jauna"), file.path());
        }
        platform::Registry::setTestFile(former);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child program reads its registry from the temporary configuration through
        // XDG_CONFIG_HOME.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(CORVANTIS_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000));

        xcb_window_t logon = 0;
        ASSERT_TRUE(
                waitFor([&] { return (logon = display.windowTitled("Paroles ievads")) != 0; }, 60));
        // Return accepts the logon window with the empty password of the built-in user.
        display.press(logon, returnKey);
        const bool working = waitFor(
                [&] {
                    return display.windowTitled("Corvantis ver 1.00.39.16     Lietotājs : KELDU")
                           != 0;
                },
                60);
        EXPECT_TRUE(working) << "no main window";

        ::kill(pid_t(program.processId()), signal);
        // The program must end within ten seconds with a normal exit and code 0, as the end-work
        // command ends it; otherwise it is killed so the next signal can still be tested.
        const bool ended = program.waitForFinished(10000);
        EXPECT_TRUE(ended) << "still running";
        if (!ended) {
            program.kill();
            program.waitForFinished(10000);
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        fb::Database db(
                fb::ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
        db.connect();
        fb::Transaction tran(db);
        const auto scalar = [&](const fb::Sql &sql) {
            fb::Query q(tran, sql);
            return q.scalar();
        };
        // Exactly one logon record must exist, closed with LOGOFF 'OK' and an end time no earlier
        // than its start.
        EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM O_LOGON")).toInt(), 1);
        EXPECT_EQ(scalar(fb::Sql("SELECT COUNT(*) FROM O_LOGON WHERE LOGOFF = 'OK'"
                                 " AND END_TIME >= START_TIME"))
                          .toInt(),
                  1);
        tran.commit();
    }
}
