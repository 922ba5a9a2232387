// A headless TForm1 over a program folder laid out in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/audio/bass.h"

namespace fw::test {

// Records every display call in order, as "name(args)".
class FakeDisplay : public ui::Display {
 public:
  int width = 1920, height = 1080, refresh = 60;
  std::vector<std::string> calls;
  int ScreenWidth() override { return calls.push_back("ScreenWidth"), width; }
  int ScreenHeight() override { return calls.push_back("ScreenHeight"), height; }
  int RefreshRate() override { return calls.push_back("RefreshRate"), refresh; }
  void SetDisplayMode(int w, int h, int r) override {
    calls.push_back("SetDisplayMode(" + std::to_string(w) + "," + std::to_string(h) + "," +
                    std::to_string(r) + ")");
  }
  void PlaceWindow(int l, int t, int w, int h) override {
    calls.push_back("PlaceWindow(" + std::to_string(l) + "," + std::to_string(t) + "," +
                    std::to_string(w) + "," + std::to_string(h) + ")");
  }
};

// A short IT module that sounds on every row: `orders` orders at speed 1,
// tempo 255, so a whole module lasts a fraction of a second per order.
std::string MakeTestModule(const std::string& title, int orders);

class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  const std::filesystem::path& Path() const { return root_; }
  std::string Folder() const { return root_.string() + "/"; }
  // Copies the sample issue's start page into the folder.
  void AddStartPage();
  void AddFile(const std::filesystem::path& relative, const std::string& bytes);
  void CopyFile(const std::filesystem::path& from, const std::filesystem::path& relative);

 private:
  std::filesystem::path root_;
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the form (its constructor runs the start-up sequence).
  app::TForm1& Create();
  // Moves the pointer over the window and delivers the move.
  void MoveTo(int x, int y) { form_->window.PointerMove(x, y); }
  void Click(int x, int y) {
    form_->window.PointerDown(ui::MouseButton::Left, x, y);
    form_->window.PointerUp(ui::MouseButton::Left, x, y);
  }

  ProgramFolder folder_;
  FakeDisplay display_;
  std::vector<std::string> fatal_;
  std::function<BassDword()> version_;
  std::unique_ptr<app::TForm1> form_;
  std::filesystem::path savedCwd_;
};

}  // namespace fw::test
