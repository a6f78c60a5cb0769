/*
 * Soundboard controller. It loads its screen from an interface file named by configuration,
 * creates one system sound per bundled clip when the view loads, and plays the matching sound when
 * an interface action fires. Actions arrive by name through performAction, which finds the name's
 * position in kActionNames and calls the method at the same position. Each method plays its fixed
 * index, so kClipNames, kActionNames, the actions table and the method bodies must stay in the
 * same order. The destructor disposes every stored sound id, including the 0 kept for clips that
 * failed.
 */
#include "Classes/PelmoViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Value.h"
#include "platform/interface/InterfaceLoader.h"
#include "platform/ui/View.h"

#include <algorithm>

// Resource base names, looked up with the "wav" extension; position i is clip i.
const std::array<const char*, PelmoViewController::kClipCount> PelmoViewController::kClipNames{
    "Dorvik", "Tessal", "Wimber", "Quorrel", "Lanmoor", "Fennix", "Harnel", "Plovey",
    "Kestrin", "Ondle", "Brimsel", "Tovath", "Mernock", "Silvo", "Pardle", "Vantry"};

// Action names as interface files spell them, colon included; position i plays clip i.
const std::array<const char*, PelmoViewController::kClipCount> PelmoViewController::kActionNames{
    "bSound:", "eSound:", "aSound:", "tSound:", "b2Sound:", "e2Sound:", "a2Sound:", "t2Sound:",
    "b3Sound:", "e3Sound:", "a3Sound:", "t3Sound:", "b4Sound:", "e4Sound:", "a4Sound:", "t4Sound:"};

// Every slot is disposed, whether or not its clip loaded.
PelmoViewController::~PelmoViewController() {
    auto& sounds = audio::SystemSounds::shared();
    for (std::size_t i = 0; i < kClipCount; ++i)
        sounds.dispose(m_fileObject[i]);
    for (auto& url : m_fileURLRef)
        url.reset();
}

void PelmoViewController::loadView() {
    // The screen's layout lives in its interface file, which sets our view outlet.
    auto self = std::dynamic_pointer_cast<ui::InterfaceObject>(
        std::static_pointer_cast<PelmoViewController>(shared_from_this()));
    // Top-level objects made by the file are kept for the screen's lifetime; if the file cannot be
    // loaded, the base class's loadView runs instead.
    if (auto loaded = ui::InterfaceLoader::load(m_nibName, self))
        m_nibObjects = std::move(loaded->topLevel);
    else
        ui::ViewController::loadView();
}

void PelmoViewController::viewDidLoad() {
    // The base runs first, before the clips are loaded.
    ui::ViewController::viewDidLoad();
    auto& bundle = core::Bundle::main();
    auto& sounds = audio::SystemSounds::shared();
    for (std::size_t i = 0; i < kClipCount; ++i) {
        // Neither step is checked: a missing clip leaves its button silent.
        m_fileURLRef[i] = bundle.pathForResource(kClipNames[i], "wav");
        // 0 stands for "no sound" both when the path is missing and when creation fails, and play
        // and dispose then receive 0.
        m_fileObject[i] = m_fileURLRef[i] ? sounds.create(*m_fileURLRef[i]).value_or(0) : 0;
    }
}

void PelmoViewController::didReceiveMemoryWarning() { ui::ViewController::didReceiveMemoryWarning(); }

// Callers pass the fixed indices 0 to 15 of the action methods.
void PelmoViewController::play(std::size_t clip) { audio::SystemSounds::shared().play(m_fileObject[clip]); }

// Each method's index equals its name's position in kActionNames: bSound is 0 and t4Sound is 15.
void PelmoViewController::bSound(ui::Control*) { play(0); }
void PelmoViewController::eSound(ui::Control*) { play(1); }
void PelmoViewController::aSound(ui::Control*) { play(2); }
void PelmoViewController::tSound(ui::Control*) { play(3); }
void PelmoViewController::b2Sound(ui::Control*) { play(4); }
void PelmoViewController::e2Sound(ui::Control*) { play(5); }
void PelmoViewController::a2Sound(ui::Control*) { play(6); }
void PelmoViewController::t2Sound(ui::Control*) { play(7); }
void PelmoViewController::b3Sound(ui::Control*) { play(8); }
void PelmoViewController::e3Sound(ui::Control*) { play(9); }
void PelmoViewController::a3Sound(ui::Control*) { play(10); }
void PelmoViewController::t3Sound(ui::Control*) { play(11); }
void PelmoViewController::b4Sound(ui::Control*) { play(12); }
void PelmoViewController::e4Sound(ui::Control*) { play(13); }
void PelmoViewController::a4Sound(ui::Control*) { play(14); }
void PelmoViewController::t4Sound(ui::Control*) { play(15); }

bool PelmoViewController::setOutlet(const std::string& name, const ui::Outlet& value) {
    // Accepts only the "view" outlet with a non-null view; false tells the loader the outlet was
    // not taken.
    if (name != "view" || !value.view)
        return false;
    setView(value.view);
    return true;
}

void PelmoViewController::configure(const core::Value& entry) {
    // A missing or non-string entry keeps the default file name.
    if (entry["nibName"].isString())
        m_nibName = entry["nibName"].utf8();
}

// An exact match against the sixteen names, so "bSound" without its colon is not found.
bool PelmoViewController::hasAction(const std::string& name) const {
    return std::find_if(kActionNames.begin(), kActionNames.end(),
                        [&](const char* action) { return name == action; }) != kActionNames.end();
}

bool PelmoViewController::performAction(const std::string& name, ui::Control& sender) {
    using Action = void (*)(PelmoViewController&, ui::Control*);
    // Built once; lambdas that capture nothing convert to plain function pointers. The order
    // mirrors kActionNames.
    static const std::array<Action, kClipCount> actions{
        [](PelmoViewController& c, ui::Control* s) { c.bSound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.eSound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.aSound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.tSound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.b2Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.e2Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.a2Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.t2Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.b3Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.e3Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.a3Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.t3Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.b4Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.e4Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.a4Sound(s); },
        [](PelmoViewController& c, ui::Control* s) { c.t4Sound(s); },
    };
    // "eSound:" matches at i = 1, so actions[1] calls eSound, which plays clip 1.
    for (std::size_t i = 0; i < kClipCount; ++i) {
        if (name == kActionNames[i]) {
            actions[i](*this, &sender);
            return true;
        }
    }
    // An unknown name returns false and plays nothing.
    return false;
}
