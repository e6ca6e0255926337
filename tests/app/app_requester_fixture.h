// Fixture of the application requester tests: the scripted main window of
// the toolkit tests, English texts, and a screenshot taken while the next
// requester is open (the backdrop stack restores the window on close).
#pragma once
#include <string>

#include "app/app.h"
#include "core/core.h"
#include "toolkit/toolkit_fixture.h"

class CoreRequesters : public ScriptedWindowTest {
 protected:
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    UiLanguage = 2;
    *SettingsWindowStateFlags &= ~8u;
    current = this;
    RequesterShownHook = [] {
      if (current && !current->shot.empty()) {
        current->Save(current->shot);
        current->shot.clear();
      }
    };
  }
  void TearDown() override {
    RequesterShownHook = nullptr;
    current = nullptr;
    ScriptedWindowTest::TearDown();
  }
  void Click(int x, int y) { WsScriptClick(ws, x, y); }
  // The next requester that opens is saved under this name.
  void ShotNext(const std::string& name) { shot = name; }
  std::string shot;
  static inline CoreRequesters* current = nullptr;
};
