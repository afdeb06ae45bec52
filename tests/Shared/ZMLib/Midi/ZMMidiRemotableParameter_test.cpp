/*
 * Checks the controller-name tables and how a remotable parameter keeps its controller binding in
 * step with a remote manager. A parameter built with a manager joins that manager's listeners.
 * setRemoteCC, clear and setZMMidiManager then move it between the manager's per-controller lists,
 * so each step checks both midiController and the lists. The last test installs a sleep callback
 * that never lowers audio busy, so an edit either runs out its wait or goes ahead under abort.
 */
#include "Shared/ZMLib/Midi/ZMMidiRemotableParameter.h"

#include "Shared/ZMLib/Midi/ZMMidiControllerNames.h"
#include "Shared/ZMLib/Midi/ZMMidiRemoteManager.h"
#include "tests/support/NumberedName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using List = std::vector<ZMMidiRemotableParameter*>;

namespace {

// Counts the manager's sleeps; audio busy is never lowered by it.
void countSleep(void* context) {
    ++*static_cast<int*>(context);
}

}  // namespace

TEST(MidiControllerNames, NamesCoverEveryControllerAndTheVirtualOnes) {
    // Every slot starts with its numbered name, so the named entries below overwrite only their
    // own numbers, and gaps such as 3 or 9 keep the numbered form.
    std::vector<std::string> expected(128);
    for (int k = 0; k < 128; ++k)
        expected[k] = numberedName("#", k);
    const std::pair<int, const char*> named[] = {
        {0, "Banksel"},       {1, "Modulation"},     {2, "Breath"},        {4, "Foot"},          {5, "Portamento"},
        {6, "DataEntry"},     {7, "Volume"},         {8, "Balance"},       {10, "Pan"},          {11, "Expression"},
        {12, "GenPurp1"},     {13, "GenPurp2"},      {14, "GenPurp3"},     {15, "GenPurp4"},     {32, "BankSelLSB"},
        {33, "Mod LSB"},      {34, "BreathLSB"},     {35, "FootLSB"},      {36, "PortaLSB"},     {37, "DataEntLSB"},
        {38, "VolumeLSB"},    {39, "BalanceLSB"},    {41, "Pan LSB"},      {42, "Expr LSB"},     {64, "Sustain"},
        {65, "Porta On/Off"}, {66, "Sostenuto"},     {67, "Soft pedal"},   {68, "Legato fs"},    {69, "Hold 2"},
        {70, "Sound var"},    {71, "Harmonique"},    {72, "Release time"}, {73, "Attack time"},  {74, "Cut-off"},
        {80, "GenPurp5"},     {81, "GenPurp6"},      {82, "GenPurp7"},     {83, "GenPurp8"},     {84, "Porta "},
        {91, "ExtFx1 Depth"}, {92, "ExtFx2 Depth"},  {93, "ExtFx3 Depth"}, {94, "ExtFx4 Depth"}, {95, "ExtFx5 Depth"},
        {96, "Data inc"},     {97, "Data dec"},      {98, "Nrpn LSB"},     {99, "Nrpn MSB"},     {100, "Rpn LSB"},
        {101, "Rpn MSB"},     {120, "AllSound off"}, {121, "Reset "},      {122, "Local "},      {123, "AllNotes off"},
        {124, "Omni ON"},     {125, "Omni OFF"},     {126, "Mono ON"},     {127, "Poly ON"}};
    for (auto [k, name] : named)
        expected[k] = name;
    for (unsigned k = 0; k < 128; ++k)
        EXPECT_EQ(expected[k], getCCName(k)) << k;
    EXPECT_STREQ("undefined", getCCName(128));
    // Negative numbers down to -3 name the virtual sources, while -4 and 500 fall outside. An
    // ordinary controller such as 7 still gives its own name.
    const std::pair<int, const char*> virtuals[] = {{-1, "Aftertouch"}, {-2, "Pitchbend"}, {-3, "Programmchange"},
                                                    {-4, "undefined"},  {7, "Volume"},     {500, "undefined"}};
    for (auto [cc, name] : virtuals)
        EXPECT_STREQ(name, getCCNameVirtual(cc)) << cc;
    // Of the numbers 0 to 199, only 10 (Pan) counts as bipolar.
    for (unsigned k = 0; k < 200; ++k)
        EXPECT_EQ(k == 10, isCCBipolar(k)) << k;
}

TEST(MidiRemotableParameter, BindingsFollowTheControllerAndTheManager) {
    ZMMidiRemoteManager one, two;
    // Building with a manager registers the parameter as a listener, and its value starts at 0
    // with a max of 1.
    ZMMidiRemotableParameter p(&one);
    EXPECT_EQ(0.0f, p.getValue());
    EXPECT_EQ(1.0f, p.max);
    EXPECT_TRUE(one.hasListener(&p));

    EXPECT_TRUE(p.setRemoteCC(7));
    EXPECT_EQ((List{&p}), one.getControllerList(7));
    EXPECT_TRUE(p.setRemoteCC(-1));
    EXPECT_TRUE(one.getControllerList(7).empty());
    // Numbers below -1 or above 127 are refused and leave the binding at -1.
    for (int bad : {-2, 128, 1000}) {
        EXPECT_FALSE(p.setRemoteCC(bad)) << bad;
        EXPECT_EQ(-1, p.midiController);
    }

    EXPECT_TRUE(p.setRemoteCC(7));
    // Resets the binding without telling the manager, so list 7 still holds p. The assignment
    // change below removes it by hand so that later checks start clean.
    p.clearWithNoPropagation();
    EXPECT_EQ(-1, p.midiController);
    EXPECT_EQ((List{&p}), one.getControllerList(7));
    one.midiParameterAssignmentChanged(&p, 7, -1);

    EXPECT_TRUE(p.setRemoteCC(20));
    // Moving to another manager drops p from the first one's listeners and list 20, and registers
    // it with the second under the same controller.
    p.setZMMidiManager(&two);
    EXPECT_FALSE(one.hasListener(&p));
    EXPECT_TRUE(one.getControllerList(20).empty());
    EXPECT_EQ((List{&p}), two.getControllerList(20));
    EXPECT_EQ(20, p.midiController);

    p.setLearn();
    EXPECT_EQ(&p, two.learnSlot);
    EXPECT_TRUE(p.clear());
    EXPECT_EQ(-1, p.midiController);
    EXPECT_TRUE(two.getControllerList(20).empty());

    // Without a manager neither call can reach a list, so both report failure.
    ZMMidiRemotableParameter loose;
    EXPECT_FALSE(loose.setRemoteCC(3));
    EXPECT_FALSE(loose.clear());
}

TEST(MidiRemotableParameter, AnAudioSideThatNeverLetsGoEndsTheWaitAfter500Sleeps) {
    ZMMidiRemoteManager manager;
    int sleeps = 0;
    // countSleep never clears audio busy, so only the 500-sleep limit or abort can end a wait.
    manager.setSleep(&countSleep, &sleeps);
    ZMMidiRemotableParameter p(&manager);
    ASSERT_TRUE(p.setRemoteCC(9));

    manager.audioBusy = true;
    // The wait runs out: clear fails, the binding and list 9 stay as they were, and the edit flag
    // is lowered again.
    EXPECT_FALSE(p.clear());
    EXPECT_EQ(500, sleeps);
    EXPECT_EQ(9, p.midiController);
    EXPECT_EQ((List{&p}), manager.getControllerList(9));
    EXPECT_FALSE(manager.editInProgress.load());

    sleeps = 0;
    EXPECT_FALSE(p.setRemoteCC(11));
    EXPECT_EQ(500, sleeps);
    EXPECT_EQ(9, p.midiController);
    EXPECT_TRUE(manager.getControllerList(11).empty());

    manager.abort = true;  // the no-wait flag: the edit goes ahead at once
    sleeps = 0;
    EXPECT_TRUE(p.clear());
    EXPECT_EQ(0, sleeps);
    EXPECT_TRUE(manager.getControllerList(9).empty());
    manager.audioBusy = false;
}
