/*
 * Checks the tempo client list used by ZMBPMChangeManager. FakeEffect appends its lower-case
 * letter on a BPM change and its upper-case letter on a sample-rate change to a shared log, so one
 * string records both the call order and the kind of notification.
 */
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

struct FakeEffect {
    explicit FakeEffect(char name, std::string* log) : name(name), log(log) {}
    void onBPMChange() { *log += name; }
    void onSRATEChange() { *log += static_cast<char>(name - 'a' + 'A'); }
    char name;
    std::string* log;
};

using List = ZMTempoClientList<FakeEffect>;

// Rebuilds the registration order as a string of effect letters, so each step can compare against
// a literal.
std::string order(const List& list) {
    std::string s;
    for (std::size_t i = 0; i < list.getNumClients(); ++i)
        s += list.getClient(i)->name;
    return s;
}

}  // namespace

// Compile-time check that the manager is a list of ZMEffect clients, so the list behaviour tested
// below is the manager's own.
static_assert(std::is_base_of_v<ZMTempoClientList<ZMEffect>, ZMBPMChangeManager>);

TEST(ZMBPMChangeManager, AddRemoveCases) {
    std::string log;
    FakeEffect a('a', &log), b('b', &log), c('c', &log);
    struct Step {
        char op;  // '+' add, '-' remove
        FakeEffect* effect;
        const char* after;
    };
    const Step steps[] = {
        {'+', &a, "a"},   {'+', &b, "ab"}, {'-', &c, "ab"},  // absent: unchanged
        {'+', &a, "aba"},                                    // duplicates are kept
        {'-', &a, "ba"},                                     // first match only
        {'+', &c, "bac"}, {'-', &a, "bc"}, {'-', &a, "bc"},
    };
    List list;
    for (const Step& s : steps) {
        if (s.op == '+')
            list.addClient(s.effect);
        else
            list.removeClient(s.effect);
        EXPECT_EQ(s.after, order(list));
    }
    EXPECT_TRUE(list.isInside(&b));
    // a was added twice and removed twice, so isInside reports false only after both copies are
    // gone.
    EXPECT_FALSE(list.isInside(&a));
}

TEST(ZMBPMChangeManager, InformsInRegistrationOrder) {
    std::string log;
    FakeEffect a('a', &log), b('b', &log), c('c', &log);
    List list;
    list.addClient(&c);
    list.addClient(&a);
    list.addClient(&b);
    list.informClientsBPM();
    list.informClientsSRate();
    // All BPM calls come before any sample-rate calls, and each pass follows the order of
    // addClient, not the letter order.
    EXPECT_EQ("cabCAB", log);
}
