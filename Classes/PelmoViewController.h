#pragma once

#include "platform/audio/SystemSounds.h"
#include "platform/interface/InterfaceObject.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <vector>
#include <optional>
#include <string>

// The soundboard: sixteen buttons, each playing one short clip from the bundle. The buttons and
// their layout come from the screen's interface file; this class loads the clips when its view
// loads and plays one per action.
class PelmoViewController : public ui::ViewController, public ui::InterfaceObject {
public:
    static constexpr std::size_t kClipCount = 16;
    // Clip resource names in loading order, and the action that plays each.
    static const std::array<const char*, kClipCount> kClipNames;
    static const std::array<const char*, kClipCount> kActionNames;

    PelmoViewController() = default;
    ~PelmoViewController() override;

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void loadView() override;

    // The sixteen actions; the sender is ignored.
    void bSound(ui::Control* sender);
    void eSound(ui::Control* sender);
    void aSound(ui::Control* sender);
    void tSound(ui::Control* sender);
    void b2Sound(ui::Control* sender);
    void e2Sound(ui::Control* sender);
    void a2Sound(ui::Control* sender);
    void t2Sound(ui::Control* sender);
    void b3Sound(ui::Control* sender);
    void e3Sound(ui::Control* sender);
    void a3Sound(ui::Control* sender);
    void t3Sound(ui::Control* sender);
    void b4Sound(ui::Control* sender);
    void e4Sound(ui::Control* sender);
    void a4Sound(ui::Control* sender);
    void t4Sound(ui::Control* sender);

    // The clip's file URL (none when the file is missing) and its sound identifier (0 when none
    // could be made), by table position.
    const std::optional<std::string>& fileURLRef(std::size_t clip) const { return m_fileURLRef[clip]; }
    audio::SoundId fileObject(std::size_t clip) const { return m_fileObject[clip]; }

    // Interface file wiring: the view outlet and the sixteen actions by name ("bSound:").
    bool setOutlet(const std::string& name, const ui::Outlet& value) override;
    bool performAction(const std::string& name, ui::Control& sender) override;
    bool hasAction(const std::string& name) const override;
    // "nibName": the interface file of the screen (default "PelmoViewController").
    void configure(const core::Value& entry) override;

private:
    void play(std::size_t clip);

    std::string m_nibName = "PelmoViewController";
    // Objects the screen's interface file made (an ad controller, for one); kept with the screen.
    std::vector<ui::Outlet> m_nibObjects;

    // Declared clip by clip in table order: URL, then sound.
    std::array<std::optional<std::string>, kClipCount> m_fileURLRef;
    std::array<audio::SoundId, kClipCount> m_fileObject{};
};
