// The fuzz targets' seed corpora are real files and states the project
// writes: this test makes them with the project's own writers and checks
// that the checked-in corpus under fuzz/corpus/ still holds them byte for
// byte, so that a change of a written format shows here. With
// STEPCAIRN_WRITE_FUZZ_CORPUS=1 in the environment it writes them instead.
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Platform/VST2/VstEvents.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"
#include "Shared/ZMLib/AudioFiles/ZMAudiofile.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelopeFile.h"
#include "Shared/ZMLib/Grid/ZMBtnLine.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixMonoFloat.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"
#include "Shared/ZMLib/Grid/ZMGlideTable.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/Grid/ZMTable.h"
#include "Shared/ZMLib/Grid/ZMTableXY.h"
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Shared/ZMLib/Presets/ZMCompressedData.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/PresetDatabase/ZMChunkNKS.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"
#include "Shared/ZMLib/Sampler/ZMSamplerPlusData.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Sampler/ZMRompler.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "Shared/ZMLib/Zones/ZMFloatZone.h"
#include "Platform/VSTGUI/HostView.h"
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/KitPictures.h"
#include "tests/support/MediaEncoder.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/SamplerFiles.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/SliceFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The words a writer appends, by the two-pass write.
Bytes written(const std::function<void(ZMChunk&)>& write) {
    ZMChunk chunk;
    chunk.beginCountPass();
    write(chunk);
    EXPECT_TRUE(chunk.beginWritePass());
    chunk.setCursor(0);
    write(chunk);
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.getWords());
    return Bytes(bytes, bytes + chunk.getBlockBytes());
}

// A whole file: the header step, then the body.
Bytes file(std::int32_t formatId, const std::function<void(ZMChunk&)>& body) {
    return written([&](ZMChunk& c) {
        c.writeHeader(formatId);
        body(c);
    });
}

// Engines in the states the seeds show: the factory state and a patterned
// one (steps in every lane, random settings, another lane order and tempo
// mode, edited user slots).
struct Engines {
    Engines() {
        patterned.setSteps(ZMGridwarpEngine::kSlice, {1, 17, 3, 0, 16});
        for (int lane = 1; lane < ZMGridwarpEngine::kNumLanes; ++lane)
            patterned.setSteps(lane, {1, 26, 21, 25, 20, 0, 24, 2});
        for (int k = 0; k < ZMGridwarpEngine::kNumRandomSettings; ++k)
            patterned.engine.randomSettings[k].store(static_cast<float>(k % 4));
        const int order[ZMGridwarpEngine::kNumLanes] = {5, 3, 1, 0, 2, 4};
        patterned.engine.setLaneOrder(order);
        patterned.engine.setTempoMode(3.0f);
        ZM_SLM_SPECIAL* slot = patterned.engine.getUserSlot(3, 2);
        slot->type = 11;
        slot->motions[0].mode = kMotionEnvelopeFollower;
        slot->motions[1].mode = kMotionSteppedRandom;
        slot->motions[2].mode = 7;
        slot->setAttribute(0, 2);
        slot->setAttribute(4, 1);
    }
    Bytes section(testsupport::EngineDriver& d) const {
        return written([&](ZMChunk& c) { d.engine.write(c); });
    }
    mutable testsupport::EngineDriver factory;
    mutable testsupport::EngineDriver patterned;
};

// Every seed, by target and file name.
std::map<std::string, std::map<std::string, Bytes>> makeSeeds() {
    testsupport::UniClientEnvironment env;
    std::map<std::string, std::map<std::string, Bytes>> seeds;
    Engines engines;
    const Bytes factorySection = engines.section(engines.factory);
    const Bytes patternedSection = engines.section(engines.patterned);
    auto appendBytes = [](ZMChunk& c, const Bytes& bytes) {
        c.writeBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
    };

    seeds["engine_section"]["factory"] = factorySection;
    seeds["engine_section"]["patterned"] = patternedSection;

    // A preset file: header, description, then a body.
    ZMPresetDescription description;
    description.author = "Orvane Audio";
    description.text1 = "Slices";
    description.tag = "Drums";
    description.folder = "Factory/";
    description.rating = 4;
    const Bytes preset = file(ZMChunk::kFormatWithDescription, [&](ZMChunk& c) {
        description.addToChunk(c);
        appendBytes(c, patternedSection);
    });
    const Bytes plainPreset = file(ZMChunk::kFormatPlain, [&](ZMChunk& c) { appendBytes(c, factorySection); });
    seeds["preset_description"]["described"] = preset;
    seeds["preset_bank"]["described"] = preset;

    // Program lists: one empty, one with two slots holding preset files.
    const std::string folder = env.folders.scratch();
    {
        ZMMidiPrgList list;
        EXPECT_TRUE(list.write((folder + "/empty.zmmp").c_str()));
        seeds["midi_program_list"]["empty"] = testsupport::readFileBytes(folder + "/empty.zmmp");
        auto words = [](const Bytes& b) { return reinterpret_cast<const std::uint32_t*>(b.data()); };
        list.storeWords(0, words(plainPreset), static_cast<std::uint32_t>(plainPreset.size() / 4));
        list.setName(0, "Plain");
        list.storeWords(37, words(preset), static_cast<std::uint32_t>(preset.size() / 4));
        list.setName(37, "Described");
        EXPECT_TRUE(list.write((folder + "/two.zmmp").c_str()));
        seeds["midi_program_list"]["two_slots"] = testsupport::readFileBytes(folder + "/two.zmmp");
        seeds["chunk_words"]["program_list"] = seeds["midi_program_list"]["empty"];
    }
    seeds["chunk_words"]["preset"] = preset;

    // Step lists: a lane's row and a larger free list.
    seeds["list_line"]["lane"] =
        written([&](ZMChunk& c) { engines.patterned.engine.getListLineDCO(ZMGridwarpEngine::kLoop)->write(c); });
    {
        ZMListLine grid(nullptr);
        grid.init(8, 3);
        grid.listSize = 5.0f;
        for (unsigned long r = 0; r < 3; ++r)
            for (unsigned long col = 0; col < 8; ++col)
                grid.setValue(r, col, static_cast<float>((r + col) % 5));
        seeds["list_line"]["grid"] = written([&](ZMChunk& c) { grid.write(c); });
    }

    // Value tables and XY tables: a table on its own range, an empty one, a
    // grid of three layers, and a plain table block as a grid reads it too.
    {
        testsupport::EffectContext ctx;
        ZMTable table(ctx.info, 8);
        table.minimum = 2.0f;
        table.maximum = 10.0f;
        for (unsigned long i = 0; i < 8; ++i)
            table.setValue(i, 2.0f + static_cast<float>(i));
        seeds["value_table"]["table"] = written([&](ZMChunk& c) { table.write(c); });
        ZMTable empty(ctx.info, 0);
        seeds["value_table"]["empty"] = written([&](ZMChunk& c) { empty.write(c); });
        ZMTableXY grid(ctx.info, 8, 0, true);
        grid.maximum = 100.0f;
        grid.setSizeY(3);
        for (unsigned long y = 0; y < 3; ++y)
            for (unsigned long x = 0; x < 8; ++x)
                grid.setValue(x, y, static_cast<float>(10 * y + x));
        grid.setPresetName("Three layers");
        seeds["xy_table"]["grid"] = written([&](ZMChunk& c) { grid.write(c); });
        seeds["xy_table"]["plain_table"] = seeds["value_table"]["table"];
    }

    // Editor grid models: a layered poly matrix and a mono one, a glide table
    // of two rows, a step line of multi-state buttons and a grid of switches.
    {
        ZMDataMatrixPolyFloat poly(nullptr);
        poly.init(4, 2, 2, 3);
        for (std::uint64_t layer = 0; layer < 2; ++layer) {
            poly.currentLayer = layer;
            for (unsigned long x = 0; x < 4; ++x)
                for (unsigned long y = 0; y < 2; ++y)
                    poly.setValue(x, y, static_cast<int>((x + y + layer) % 3));
        }
        seeds["data_matrix"]["poly"] = written([&](ZMChunk& c) { poly.write(c); });
        ZMDataMatrixMonoFloat mono(nullptr);
        mono.init(8, 4, 1, 5);
        seeds["data_matrix"]["mono"] = written([&](ZMChunk& c) { mono.write(c); });

        ZMGlideTable glide(nullptr);
        glide.init(8, 2);
        glide.maxValue = 4.0f;
        for (std::uint64_t row = 0; row < 2; ++row)
            for (std::uint64_t step = 0; step < 8; ++step) {
                glide.setValue(row, step, static_cast<float>((step + row) % 5) * 0.5f);
                glide.setGlide(row, step, (step + row) % 3 == 0);
            }
        seeds["glide_table"]["two_rows"] = written([&](ZMChunk& c) { glide.write(c); });

        ZMBtnLine steps(nullptr);
        steps.init(16, 1);
        steps.maxValue = 3.0f;
        for (std::uint64_t col = 0; col < 16; ++col)
            steps.setValue(0, col, static_cast<float>(col % 4));
        seeds["btn_line"]["steps"] = written([&](ZMChunk& c) { steps.write(c); });
        ZMBtnLine switches(nullptr);
        switches.init(8, 3);
        for (std::uint64_t row = 0; row < 3; ++row)
            for (std::uint64_t col = 0; col < 8; ++col)
                switches.setValue(row, col, static_cast<float>((col + row) % 2));
        seeds["btn_line"]["switches"] = written([&](ZMChunk& c) { switches.write(c); });
    }

    // User-slot records: the patterned engine's slots of one lane, then an
    // attribute pair list.
    {
        // Envelope files: the default envelope, a full one and a short one at "1/8".
        ZMSystemInfo info(1, nullptr, nullptr, nullptr);
        auto fileOf = [](const ZMFlexEnvelope& env) {
            ZMChunk chunk;
            EXPECT_TRUE(writeFlexEnvelopeChunk(env, chunk));
            const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.getWords());
            return Bytes(bytes, bytes + chunk.getBlockBytes());
        };
        ZMFlexEnvelope env(info);
        seeds["flex_envelope"]["default.zme"] = fileOf(env);
        for (int k = 1; k < 75 && env.numPoints < ZMFlexEnvelope::kMaxPoints; ++k)
            env.insertpoint(40 * k, static_cast<float>(k % 7) / 7.f);
        EXPECT_EQ(env.numPoints, ZMFlexEnvelope::kMaxPoints);
        env.flags |= kFlexFilled | kFlexZoomStrip | kFlexValueDisplays;
        seeds["flex_envelope"]["full.zme"] = fileOf(env);
        env.reset();
        env.sustainStart = env.sustainEnd = -1;
        env.flags &= ~(kFlexSustain | kFlexRelease);
        env.removepoint(1);
        env.resyncTo(0.125f);
        seeds["flex_envelope"]["three_eighth.zme"] = fileOf(env);
    }
    seeds["user_slot"]["records"] = written([&](ZMChunk& c) {
        for (int slot = 0; slot < ZMGridwarpEngine::kNumUserSlots; ++slot)
            engines.patterned.engine.getUserSlot(3, slot)->writeSlm(c);
        writePairVec(c, ZMPairVec{{0, 3}, {1, 1}, {4, 2}});
    });

    // Compressed state: the capacity (two bytes), then the zlib stream.
    {
        ZMCompressedData packed;
        EXPECT_TRUE(packed.compress(factorySection.data(), factorySection.size()));
        Bytes seed{static_cast<unsigned char>(factorySection.size() & 0xFF),
                   static_cast<unsigned char>((factorySection.size() >> 8) & 0x3F)};
        seed.insert(seed.end(), packed.data.begin(), packed.data.end());
        seeds["compressed_data"]["section"] = seed;
    }

    // The plug-in object's own states: a patterned instance with learned
    // controllers and notes, in file form (preset files, program slots) and
    // host form, and its controller map.
    {
        auto client = testsupport::makeUniClient();
        for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
            for (unsigned long col = 0; col < 16; ++col)
                client->engine.getListLineDCO(lane)->setValue(0, col, static_cast<float>((col * 7 + lane) % 17));
        client->setParameter(2, 0.7f);
        client->setParameter(12, 0.4f);
        client->setParameter(40, 0.9f);
        client->controllerLists[7].push_back(2);
        client->controllerLists[74].push_back(12);
        client->noteLists[60].push_back(1);
        client->playRemoteNote = 36;
        const Bytes fileForm = written([&](ZMChunk& c) { client->saveToChunk(c, false); });
        const Bytes hostForm = written([&](ZMChunk& c) { client->saveToChunk(c, true); });
        seeds["preset_file"]["file_form"] = fileForm;
        seeds["preset_file"]["host_form"] = hostForm;
        seeds["state_chunk"]["host_form"] = hostForm;
        seeds["editor_state"]["host_form"] = hostForm;
        seeds["preset_bank"]["plug_in"] = fileForm;
        seeds["controller_map"]["learned"] = written([&](ZMChunk& c) { client->exportMidiCCMap(c); });
        // The files the plug-in writes itself.
        std::string mapPath = folder + "/learned.zmm";
        client->exportMidiCCMap(mapPath.data());
        seeds["controller_map"]["learned_file"] = testsupport::readFileBytes(mapPath);
        std::string presetPath = folder + "/Saved.zmS";
        EXPECT_TRUE(client->save(presetPath.data()));
        seeds["preset_file"]["saved_file"] = testsupport::readFileBytes(presetPath);

        // A program list as the browser saves it: a preset file dropped on a
        // slot, the current state inserted into another, the two exchanged.
        VSTGUI::HostNativeParent parent;
        client->getUniEditor()->open(&parent, nullptr);
        GW_BrowserView* browser = client->getUniEditor()->browser;
        EXPECT_NE(nullptr, browser);
        if (browser != nullptr) {
            EXPECT_TRUE(browser->fillSlotFromFile(3, presetPath));
            EXPECT_TRUE(browser->applySlotMenu(64, 0));
            EXPECT_TRUE(browser->exchangeSlots(3, 4));
            const std::string listPath = folder + "/Browser.zmmp";
            testsupport::ScriptedFilePanels panels;
            panels.choose(listPath);
            EXPECT_TRUE(browser->saveProgramList());
            seeds["midi_program_list"]["browser"] = testsupport::readFileBytes(listPath);
        }
        client->getUniEditor()->close();
    }

    // A Standard MIDI File of one track: notes, a controller, a program
    // change and pitch bend with running status, as a sequencer writes it.
    {
        const Bytes track{0x00, 0x90, 60,   100,  0x60, 60, 0,    0x00, 0xB0, 7,    90,   0x30, 0xC0,
                          5,    0x81, 0x00, 0xE0, 0,    64, 0x00, 0xD0, 40,   0x00, 0xFF, 0x2F, 0x00};
        Bytes smf{'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
                  1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<unsigned char>(track.size())};
        smf.insert(smf.end(), track.begin(), track.end());
        seeds["midi_file"]["one_track"] = smf;
    }

    // States the editor shows: every lane patterned with slices, presets,
    // ties, user slots and random steps, another lane order and every
    // track-random mode.
    {
        auto client = testsupport::makeUniClient();
        const float slice[16] = {1, 17, 3, 0, 16, 9, 12, 2, 0, 5, 5, 17, 8, 1, 0, 16};
        const float other[16] = {1, 26, 26, 0, 26, 21, 22, 23, 24, 25, 20, 0, 11, 26, 5, 26};
        for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
            for (unsigned long col = 0; col < 16; ++col)
                client->engine.getListLineDCO(lane)->setValue(0, col, lane == 0 ? slice[col] : other[col]);
        const int order[ZMGridwarpEngine::kNumLanes] = {4, 0, 5, 2, 3, 1};
        client->engine.setLaneOrder(order);
        for (int k = 0; k < ZMGridwarpEngine::kNumRandomSettings; ++k)
            client->engine.randomSettings[k].store(static_cast<float>(k % 8));
        client->engine.getUserSlot(4, 1)->type = 6;
        client->setParameter(11, 0.3f);
        seeds["editor_state"]["patterned"] = written([&](ZMChunk& c) { client->saveToChunk(c, true); });
    }
    // The header's edges: tempo mode 4 (no label of its own), a main random
    // mode without dice, the internal clock, the monophonic switch off and
    // step-random modes past their lists.
    {
        auto client = testsupport::makeUniClient();
        EXPECT_TRUE(client->setTempoMode(4.f));
        client->engine.randomSettings[0].store(7.f);
        for (int k = 7; k < ZMGridwarpEngine::kNumRandomSettings; ++k)
            client->engine.randomSettings[k].store(99.f);
        client->engine.monophonicMode.store(0.f);
        client->hostSync = 0.f;
        seeds["editor_state"]["header_edges"] = written([&](ZMChunk& c) { client->saveToChunk(c, true); });
    }

    // The host chunk of a fresh stereo instance, as a host stores it.
    {
        AAXHostCollection collection;
        EXPECT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions));
        std::string error;
        auto instance = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
        EXPECT_TRUE(instance) << error;
        if (instance) {
            EXPECT_EQ(kAAXSuccess, instance->initialize());
            std::vector<std::uint8_t> chunk;
            instance->getChunk(&chunk);
            seeds["state_chunk"]["fresh"] = Bytes(chunk.begin(), chunk.end());
        }
    }

    // Tiny pictures of every format the GUI kit reads, a PNG cut short and a
    // BMP claiming a huge size.
    {
        using testsupport::PictureFormat;
        const auto pixels = testsupport::picturePixels(5, 4, 3);
        seeds["kit_image"]["tiny.png"] = testsupport::encodePicture(PictureFormat::Png, 4, 3, pixels);
        seeds["kit_image"]["tiny24.bmp"] = testsupport::encodePicture(PictureFormat::Bmp24, 4, 3, pixels);
        seeds["kit_image"]["tiny32.bmp"] = testsupport::encodePicture(PictureFormat::Bmp32, 4, 3, pixels);
        seeds["kit_image"]["tiny.jpg"] = testsupport::encodePicture(PictureFormat::Jpeg, 4, 3, pixels);
        Bytes cut = testsupport::encodePicture(PictureFormat::Png, 40, 40, testsupport::picturePixels(6, 40, 40));
        cut.resize(100);
        seeds["kit_image"]["cut.png"] = cut;
        seeds["kit_image"]["huge.bmp"] = testsupport::bmpHeaderClaiming(100000, 100000);
    }

    // Zone lists as a handler saves them: two zones, and a random layout
    // drawn from a fixed seed.
    {
        ZMFloatZoneHandler zones(nullptr, 0, false);
        for (auto [low, high] : {std::pair{3, 7}, std::pair{20, 30}}) {
            ZMZone* zone = zones.createZone(0);
            zone->setHiLoKey(low, high);
            zones.addZone(zone);
        }
        seeds["zone_handler"]["two_zones"] = written([&](ZMChunk& c) { zones.write(c); });
        const std::int32_t seed = ZMLIB::randStart;
        ZMLIB::randStart = 1977;
        zones.randomize(128);
        ZMLIB::randStart = seed;
        seeds["zone_handler"]["random_layout"] = written([&](ZMChunk& c) { zones.write(c); });
    }
    // Samples as blocks: stored mono and stereo (odd length, looped), by
    // path, and a legacy block without tag; a ROM file of three zones
    // (mono, stereo, odd length).
    {
        auto samples = [](int n, int seed) {
            std::vector<short> v(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                v[static_cast<std::size_t>(i)] = static_cast<short>(9000.0 * std::sin(0.05 * seed * (i + 1)));
            return v;
        };
        const std::vector<short> a = samples(24, 1), b = samples(17, 3);
        ZMSampleData mono, stereo, byPath;
        mono.load(a.data(), nullptr, 24, 44100.0f);
        mono.name = "mono";
        mono.loopEnd = 20;
        mono.storeSamplesInChunk = 1;
        stereo.load(b.data(), a.data(), 17, 48000.0f);
        stereo.name = "stereo";
        stereo.loopStart = 3;
        stereo.loopEnd = 15;
        stereo.loopOn = 1;
        stereo.storeSamplesInChunk = 1;
        byPath.load(a.data(), nullptr, 24, 44100.0f);
        byPath.path = "empty";
        seeds["sample_data"]["stored_mono"] = written([&](ZMChunk& c) { mono.write(c); });
        seeds["sample_data"]["stored_stereo"] = written([&](ZMChunk& c) { stereo.write(c); });
        seeds["sample_data"]["by_path"] = written([&](ZMChunk& c) { byPath.write(c); });
        Bytes legacy = seeds["sample_data"]["stored_mono"];
        legacy.erase(legacy.begin() + 28, legacy.begin() + 32);  // the sample rate
        legacy.erase(legacy.begin(), legacy.begin() + 8);        // tag and version
        seeds["sample_data"]["legacy"] = legacy;

        ZMRompler rompler;
        rompler.addZone(0, 40, nullptr)->sample.load(a.data(), nullptr, 24, 44100.0f);
        ZMSampleZone* middle = rompler.addZone(41, 80, nullptr);
        middle->sample.load(a.data(), b.data(), 17, 44100.0f);
        middle->tune = 0.5f;
        rompler.addZone(81, 127, nullptr)->sample.load(b.data(), nullptr, 17, 44100.0f);
        testsupport::TempDir romDir;
        rompler.saveZMRom(romDir.file("three.zmr").c_str());
        seeds["rom_file"]["three_zones"] = testsupport::readFileBytes(romDir.file("three.zmr"));
    }
    // Grain sampler: a saved block of each version (the first byte 0 picks
    // the block reader) and the cache the sampler writes for the fuzz
    // target's fixed sample (first byte 1).
    {
        const auto block = [&](int version, const char* text) {
            Bytes b = written([&](ZMChunk& c) {
                c.addInt(ZMSamplerPlusData::kTag);
                c.addInt(version);
                c.addString(text);
            });
            b.insert(b.begin(), 0);
            return b;
        };
        seeds["sampler_plus"]["block_v2"] = block(2, "Drums/Kick.wav");
        seeds["sampler_plus"]["block_v1"] = block(1, "Kick.wav");
        seeds["sampler_plus"]["block_v0"] = block(0, "empty");
        testsupport::TempDir here;
        const std::string sample = here.file("Fixed.wav");
        EXPECT_TRUE(testsupport::writeSampleFile(sample, testsupport::samplerFuzzSample(), 44100));
        ZMSamplerPlusData data;
        EXPECT_TRUE(data.loadFile(sample.c_str(), false, nullptr));
        Bytes cache = testsupport::readFileBytes(here.file("Fixed.zmaf"));
        cache.insert(cache.begin(), 1);
        seeds["sampler_plus"]["cache"] = cache;
    }
    // Files dropped on the sample editors, the first byte naming the
    // extension they are written with (0 ".wav", 1 ".aif", 2 ".mp3", 3 none):
    // the grain sampler's test samples, the same bytes under the other names,
    // and damaged files (a data chunk claiming more than it holds, a file cut
    // inside its header, no channels, an AIFF frame count past its sound data).
    {
        const auto named = [](unsigned char extension, Bytes bytes) {
            bytes.insert(bytes.begin(), extension);
            return bytes;
        };
        testsupport::TempDir here;
        EXPECT_TRUE(testsupport::writeSampleFile(here.file("Kick.wav"), testsupport::kickLikeSample(2000), 44100));
        EXPECT_TRUE(testsupport::writeSampleFile(here.file("Kick.aif"), testsupport::kickLikeSample(2000), 48000));
        const Bytes wav = testsupport::readFileBytes(here.file("Kick.wav"));
        const Bytes aif = testsupport::readFileBytes(here.file("Kick.aif"));
        auto& drops = seeds["sample_editor_drop"];
        drops["kick.wav"] = named(0, wav);
        drops["kick.aif"] = named(1, aif);
        drops["kick_wav_named_mp3"] = named(2, wav);
        drops["kick_aif_unnamed"] = named(3, aif);
        using testsupport::AudioFileBuilder;
        using testsupport::ByteOrder;
        const testsupport::SampleLayout& stereo16 = testsupport::sampleLayout(9);
        const Bytes little = testsupport::sampleBytes(stereo16, 50, ByteOrder::Little);
        drops["data_claims_more.wav"] = named(0, AudioFileBuilder(AudioFileBuilder::Wav)
                                                     .chunk("fmt ", testsupport::wavFmtBody(1, 2, 44100, 4, 16))
                                                     .chunkClaiming("data", little, 0x7ffffff0u)
                                                     .bytes());
        Bytes cut = testsupport::wavFile(stereo16, little);
        cut.resize(30);
        drops["cut_in_header.wav"] = named(0, cut);
        drops["no_channels.wav"] = named(0, AudioFileBuilder(AudioFileBuilder::Wav)
                                                .chunk("fmt ", testsupport::wavFmtBody(1, 0, 44100, 0, 16))
                                                .chunk("data", little)
                                                .bytes());
        drops["frames_past_data.aif"] = named(
            1, AudioFileBuilder(AudioFileBuilder::Aiff)
                   .chunk("COMM", testsupport::aiffCommBody(2, 1000000, 16, 44100.0))
                   .chunk("SSND", testsupport::aiffSsndBody(testsupport::sampleBytes(stereo16, 50, ByteOrder::Big)))
                   .bytes());
    }
    // Slice sampler: the block write() gives for two sliced layers and
    // hand-built blocks of versions 1 to 3 (first byte 0 picks the block
    // reader), and a click file (first byte 1 loads it).
    {
        ZMMemoryManager memory;
        ZMSystemInfo info(128, &memory, nullptr, nullptr);
        ZMSliceSampler sampler(info, 0, true);
        for (int l = 0; l < 2; ++l) {
            sampler.layerPaths[l] = "Fixed.wav";
            for (int k = 0; k < 17; ++k)
                sampler.markers[l][k].store(static_cast<std::uint64_t>(k * (400 + 100 * l)));
            sampler.markerCount[l].store(l == 0 ? 17 : 3);
            sampler.rangeEnd[l].store(9000);
        }
        Bytes v4 = written([&](ZMChunk& c) { sampler.write(c); });
        v4.insert(v4.begin(), 0);
        seeds["slice_sampler"]["block_v4"] = v4;
        for (int version = 1; version <= 3; ++version) {
            Bytes b = written([&](ZMChunk& c) {
                c.addInt(ZMSliceSampler::kTag);
                c.addInt(version);
                for (int l = 0; l < 16; ++l) {
                    for (int k = 0; k < 17; ++k)
                        c.addInt(l == 0 ? k * 500 : 0);
                    c.addInt(l == 0 ? 17 : 0);
                    if (version >= 3) {
                        c.addInt(l == 0 ? 100 : 0);
                        c.addInt(l == 0 ? 8000 : 0);
                    }
                    c.addString(l == 0 ? "Fixed.wav" : "empty");
                }
            });
            b.insert(b.begin(), 0);
            seeds["slice_sampler"]["block_v" + std::to_string(version)] = b;
        }
        const std::vector<float> x = testsupport::clicks(9000, {900, 3000, 6100});
        Bytes wav = testsupport::sliceWavBytes(x, x, 44100);
        wav.insert(wav.begin(), 1);
        seeds["slice_sampler"]["clicks_wav"] = wav;
    }
    // MIDI recordings: eight bytes per event (status, two data bytes, a pad
    // byte and the position as a float), a chord with a controller, a held
    // note and an event past the end.
    {
        auto record = [](Bytes& bytes, int status, int d1, int d2, float position) {
            bytes.insert(bytes.end(), {static_cast<unsigned char>(status), static_cast<unsigned char>(d1),
                                       static_cast<unsigned char>(d2), 0});
            unsigned char p[4];
            std::memcpy(p, &position, 4);
            bytes.insert(bytes.end(), p, p + 4);
        };
        Bytes take;
        record(take, 0x90, 60, 100, 0.0f);
        record(take, 0x90, 64, 90, 0.0f);
        record(take, 0xB0, 7, 100, 0.5f);
        record(take, 0x80, 60, 0, 1.0f);
        record(take, 0x99, 36, 120, 2.25f);
        record(take, 0xC1, 5, 0, 3.0f);
        record(take, 0x90, 67, 80, 100.0f);
        seeds["midi_file_writer"]["take"] = take;
    }
    // A block of MIDI events for the output driver: the count word, then
    // 32-byte event records (type 1 for MIDI) with their status and data.
    {
        Bytes block{4, 0, 0, 0};
        const int messages[4][3] = {{0x90, 60, 100}, {0xC2, 5, 0}, {0xF8, 0, 0}, {0xE0, 0, 64}};
        for (const auto& m : messages) {
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent);
            for (int i = 0; i < 3; ++i)
                e.midiData[i] = static_cast<char>(m[i]);
            const auto* raw = reinterpret_cast<const unsigned char*>(&e);
            block.insert(block.end(), raw, raw + sizeof e);
        }
        seeds["midi_out"]["four_events"] = block;
    }
    // Preset databases (one bank of one preset each, so that no listing
    // order enters the bytes) and an NKS file, as the preset index writes
    // them.
    {
        char saved[512] = {};
        const bool hadRoot = getkeyvalue("presetpath0", saved);
        const std::int32_t seed = ZMLIB::randStart;
        const std::pair<const char*, const Bytes*> trees[] = {{"legacy", &plainPreset}, {"described", &preset}};
        for (const auto& [name, bytes] : trees) {
            const std::string root = folder + "/presets_" + name + "/";
            std::filesystem::create_directories(root + "Bass");
            testsupport::writeFileBytes(root + "Bass/Acid.zmS", *bytes);
            setkeyvalue("presetpath0", root.c_str());
            ZMLIB::randStart = 645637;
            ZMPresetStorage storage;
            storage.createDatabaseFile();
            seeds["preset_database"][name] = testsupport::readFileBytes(root + "db.zm");
            seeds["preset_browser"][name] = seeds["preset_database"][name];
        }
        ZMLIB::randStart = seed;
        setkeyvalue("presetpath0", hadRoot ? saved : "");

        const unsigned char state[5] = {1, 2, 3, 4, 5};
        ZMChunkNKS nks(state, 5, 0x5A4D5343);
        nks.info = {"Orvane Audio", "Acid",        "A squelch",          "Orvane",        "FX",
                    "4f2a",         {"Stepcairn"}, {{"Bass", {"Acid"}}}, {"Tempo-synced"}};
        zmnks::ParameterAssignment mix;
        mix.id = 2;
        mix.name = "Mix";
        mix.section = "Main";
        nks.parameters = {mix};
        EXPECT_TRUE(nks.writeNKS((folder + "/Acid.nksf").c_str()));
        seeds["nks_file"]["acid"] = testsupport::readFileBytes(folder + "/Acid.nksf");
    }

    // Audio files: what the two writers write, and every sample layout as a
    // WAV file, an AIFF file and a little-endian AIFF-C file.
    {
        std::vector<float> left(12), right(12);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = static_cast<float>(i) / 6.0f - 1.0f;
            right[i] = -left[i];
        }
        float* channels[2] = {left.data(), right.data()};
        ZMAudioFileWAV wav;
        EXPECT_EQ(wav.writeFile((folder + "/written.wav").c_str(), 12, 44100, 0), 1);
        EXPECT_TRUE(wav.setData(channels, 12, true));
        seeds["audio_file"]["written.wav"] = testsupport::readFileBytes(folder + "/written.wav");
        ZMAudioFileAIFF aiff;
        EXPECT_EQ(aiff.writeFile((folder + "/written.aif").c_str(), 12, 48000, 0), 1);
        EXPECT_TRUE(aiff.setData(channels, 12, true));
        seeds["audio_file"]["written.aif"] = testsupport::readFileBytes(folder + "/written.aif");
        using testsupport::ByteOrder;
        for (const testsupport::SampleLayout& layout : testsupport::allSampleLayouts()) {
            seeds["audio_file"][layout.name() + ".wav"] =
                testsupport::wavFile(layout, testsupport::sampleBytes(layout, 5, ByteOrder::Little), 22050);
            seeds["audio_file"][layout.name() + ".aif"] = testsupport::aiffFile(
                layout, testsupport::sampleBytes(layout, 5, ByteOrder::Big), 22050, testsupport::AiffForm::Aiff);
            if (!layout.isFloat)
                seeds["audio_file"][layout.name() + "_sowt.aif"] = testsupport::aiffFile(
                    layout, testsupport::sampleBytes(layout, 5, ByteOrder::Little), 22050, testsupport::AiffForm::Sowt);
        }
    }
    // Dropped URI lists and editor scripts: what the host view and the
    // snapshot command read.
    {
        auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
        seeds["uri_list"]["files.txt"] = text("file:///tmp/a%20b.wav\r\nfile://localhost/tmp/c.zmS\r\n");
        seeds["uri_list"]["mixed.txt"] = text("# from a browser\nhttp://example.org/x\nfile:///bad%2\nfile:///ok\n");
        seeds["uri_list"]["empty.txt"] = text("");
        seeds["editor_script"]["gestures.txt"] =
            text("click 10 20\nclick 10 20 right shift\npress 5 6 left super\nmove 7 8\nrelease 7 8\n"
                 "drag 1 2 3 4 middle alt\nwheel 9 9 1 -1 ctrl\n");
        seeds["editor_script"]["keys.txt"] =
            text("key KP_Add ctrl\nkeydown Shift_L\ntype hello\nkeyup Shift_L\nkey Escape\nwait 50\n");
        seeds["editor_script"]["drops.txt"] = text("# drops\ndrop 4 4 file /x /y\ndrop 4 4 text hi\ndrop 4 4\n");
        seeds["editor_script"]["bad.txt"] = text("clack 1 2\n");
    }
    // The text field's edits: a clipboard (16-bit length, then its bytes),
    // then steps of three bytes (keys, typed bytes, clicks, drags, pastes):
    // select, copy and paste; click, drag and double click; a paste of
    // control characters; a middle click pasting the primary selection.
    {
        seeds["kit_text_field"]["select-copy-paste"] =
            Bytes{0x00, 0x00, 0x00, 0x0a, 0x02, 0x00, 0x0b, 0x02, 0x00, 0x03, 0x00, 0x00, 0x0d, 0x02};
        seeds["kit_text_field"]["click-drag-double"] =
            Bytes{0x00, 0x00, 0x02, 0x28, 0x00, 0x03, 0x78, 0x00, 0x04, 0x78,
                  0x00, 0x02, 0x3c, 0x08, 0x02, 0x3c, 0x08, 0x01, 0x41, 0x42};
        seeds["kit_text_field"]["paste-controls"] =
            Bytes{0x07, 0x00, 0x61, 0x0a, 0x62, 0x09, 0x63, 0x01, 0xff, 0x06, 0x00,
                  0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00};
        seeds["kit_text_field"]["middle-click-primary"] =
            Bytes{0x06, 0x00, 0x70, 0x61, 0x73, 0x74, 0xc3, 0xa9, 0x05, 0x1e, 0x00, 0x00,
                  0x02, 0x01, 0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x06, 0x00};
    }
    // Folder paths as the folder preferences hold them: shortened at a
    // slash, without one that fits, the longest a preference holds, and one
    // of several-byte characters.
    {
        auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
        seeds["folder_path"]["samples.txt"] = text("/Users/ann/Music/Samples");
        seeds["folder_path"]["short.txt"] = text("/ab/cd/ef");
        seeds["folder_path"]["trailing.txt"] = text("/data/samples/");
        seeds["folder_path"]["early_slash.txt"] = text("a/bc");
        seeds["folder_path"]["longest.txt"] = text("/" + std::string(510, 'f'));
        seeds["folder_path"]["accents.txt"] = text("/home/zo\xc3\xab/M\xc3\xbcsik/Loops");
    }
    // The classic reader: what its writer writes (WAV and AIFF), and 16- and
    // 24-bit mono and stereo builder files, one with text chunks holding tags.
    {
        std::vector<float> left(12), right(12);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = static_cast<float>(i) / 6.0f - 1.0f;
            right[i] = -left[i];
        }
        for (const char* name : {"classic_written.wav", "classic_written.aif"}) {
            const std::string path = folder + "/" + name;
            ZMAudiofile writer(48000);
            EXPECT_EQ(writer.openafwrite(path.c_str()), 1);
            EXPECT_EQ(writer.writefloat(left.data(), right.data(), 12), 1);
            EXPECT_EQ(writer.close(), 1);
            seeds["classic_audio_file"][name] = testsupport::readFileBytes(path);
        }
        using testsupport::ByteOrder;
        for (int format : {2, 3, 9, 10}) {
            const testsupport::SampleLayout& layout = testsupport::sampleLayout(format);
            seeds["classic_audio_file"][layout.name() + ".wav"] =
                testsupport::wavFile(layout, testsupport::sampleBytes(layout, 7, ByteOrder::Little), 44100);
            seeds["classic_audio_file"][layout.name() + ".aif"] = testsupport::aiffFile(
                layout, testsupport::sampleBytes(layout, 7, ByteOrder::Big), 48000, testsupport::AiffForm::Aiff);
        }
        const std::string tags = "fmt data";
        seeds["classic_audio_file"]["list_before_chunks.wav"] =
            testsupport::AudioFileBuilder(testsupport::AudioFileBuilder::Wav)
                .chunk("LIST", Bytes(tags.begin(), tags.end()))
                .chunk("fmt ", testsupport::wavFmtBody(1, 2, 44100, 4, 16))
                .chunk("data", testsupport::sampleBytes(testsupport::sampleLayout(9), 5, ByteOrder::Little))
                .bytes();
    }

    // Compressed files, the first byte naming the extension the target
    // writes them with: a short mono sine in each format, a tagged stereo
    // one and a six-channel FLAC file.
    {
        std::vector<float> mono(2400), stereo(4800), six(2400 * 6);
        for (std::size_t i = 0; i < mono.size(); ++i) {
            mono[i] = 0.5f * static_cast<float>(std::sin(0.0576 * static_cast<double>(i)));
            stereo[2 * i] = mono[i];
            stereo[2 * i + 1] = -mono[i];
            for (std::size_t c = 0; c < 6; ++c)
                six[6 * i + c] = mono[i] * static_cast<float>(c + 1) / 6.0f;
        }
        using testsupport::MediaFormat;
        const struct {
            MediaFormat format;
            unsigned char first;  // the target's extension index
        } formats[] = {{MediaFormat::Mp3, 0},
                       {MediaFormat::M4a, 1},
                       {MediaFormat::Flac, 2},
                       {MediaFormat::OggVorbis, 3},
                       {MediaFormat::AifcMulaw, 4}};
        const auto seed = [&](MediaFormat format, unsigned char first, const std::string& name,
                              const std::vector<float>& samples, int channels, const std::string& title) {
            const std::string path = folder + "/" + name + testsupport::mediaExtension(format);
            EXPECT_TRUE(testsupport::encodeMedia(path, format, samples, channels, 48000, title)) << path;
            Bytes bytes = testsupport::readFileBytes(path);
            bytes.insert(bytes.begin(), first);
            seeds["media_decoder"][name + "_" + testsupport::mediaName(format)] = bytes;
        };
        for (const auto& f : formats) {
            seed(f.format, f.first, "mono", mono, 1, "");
            seed(f.format, f.first, "stereo_titled", stereo, 2, "Seed");
        }
        seed(MediaFormat::Flac, 2, "six", six, 6, "");
    }
    return seeds;
}

TEST(FuzzCorpus, CheckedInSeedsAreWhatTheProjectWrites) {
    const auto seeds = makeSeeds();
    const std::filesystem::path root = std::filesystem::path(STEPCAIRN_SOURCE_DIR) / "fuzz" / "corpus";
    const bool writeThem = std::getenv("STEPCAIRN_WRITE_FUZZ_CORPUS") != nullptr;
    for (const auto& [target, files] : seeds) {
        // Every target has a corpus and every corpus a target.
        EXPECT_TRUE(
            std::filesystem::exists(std::filesystem::path(STEPCAIRN_SOURCE_DIR) / "fuzz" / (target + "_fuzz.cpp")))
            << target;
        for (const auto& [name, bytes] : files) {
            const std::filesystem::path path = root / target / name;
            if (writeThem) {
                std::filesystem::create_directories(path.parent_path());
                testsupport::writeFileBytes(path.string(), bytes);
                continue;
            }
            ASSERT_TRUE(std::filesystem::exists(path))
                << path << " is missing; STEPCAIRN_WRITE_FUZZ_CORPUS=1 writes the corpus";
            EXPECT_EQ(testsupport::readFileBytes(path.string()), bytes)
                << path << " differs from what the project writes now (a changed format?); "
                << "STEPCAIRN_WRITE_FUZZ_CORPUS=1 writes the corpus anew";
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(STEPCAIRN_SOURCE_DIR) / "fuzz"))
        if (entry.path().filename().string().ends_with("_fuzz.cpp")) {
            const std::string target = entry.path().filename().string();
            EXPECT_TRUE(seeds.count(target.substr(0, target.size() - 9)) == 1) << target << " has no seeds";
        }
}

}  // namespace
