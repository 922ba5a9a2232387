// Hover lighting: lit pictures follow the pointer over their painted buttons.
#include <gtest/gtest.h>

#include "tests/app/form_fixture.h"

namespace fw::test {
namespace {

using ui::ScreenElement;

class HoverTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    folder_.AddStartPage();
    Create();
  }
  std::vector<std::string> Lit() const {
    std::vector<std::string> lit;
    for (ScreenElement* e :
         {&form_->Image2, &form_->Image3, &form_->Image4, &form_->Image5, &form_->Image9,
          &form_->Image10, &form_->Image11, &form_->Image12, &form_->Image13, &form_->Image14}) {
      if (e->Visible()) lit.push_back(e->Name());
    }
    return lit;
  }
};

TEST_F(HoverTest, EachButtonLightsOverItsOwnAreaWithInclusiveBounds) {
  struct Case {
    int x, y;
    std::vector<std::string> lit;
  } cases[] = {
      {300, 120, {"Image2"}},  {400, 120, {"Image3"}},
      {500, 120, {"Image4"}},  {600, 120, {"Image5"}},
      {20, 650, {"Image9"}},   {400, 700, {"Image10"}},
      {450, 700, {"Image11"}}, {500, 700, {"Image12"}},
      {550, 700, {"Image13"}}, {600, 700, {"Image14"}},
      {100, 300, {}},          {692, 142, {"Image5"}},  // right/bottom edge
      {693, 120, {}},          {242, 107, {}},
      {635, 720, {"Image14"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    form_->Image1MouseMove(c.x, c.y);
    EXPECT_EQ(Lit(), c.lit);
    form_->Image1MouseMove(100, 300);
  }
}

TEST_F(HoverTest, MovingFromAsciiStraightToMusicLeavesOnlyMusicLit) {
  MoveTo(100, 300);
  MoveTo(300, 120);  // over the background: ASCII lights
  EXPECT_EQ(Lit(), std::vector<std::string>{"Image2"});
  MoveTo(340, 120);  // over the lit ASCII picture itself
  EXPECT_EQ(Lit(), std::vector<std::string>{"Image2"});
  // The shared column x = 355 belongs to both: the background lit MUSIC, then
  // the next move over a lit picture hides the other one.
  form_->Image1MouseMove(355, 120);
  EXPECT_EQ(Lit(), (std::vector<std::string>{"Image2", "Image3"}));
  MoveTo(380, 120);  // MUSIC now takes the move
  EXPECT_EQ(Lit(), std::vector<std::string>{"Image3"});
}

TEST_F(HoverTest, LeavingTheWindowFromALitButtonKeepsItLit) {
  MoveTo(600, 700);
  ASSERT_EQ(Lit(), std::vector<std::string>{"Image14"});
  // The pointer leaves the window: no move reaches the background.
  EXPECT_EQ(Lit(), std::vector<std::string>{"Image14"});
  MoveTo(100, 300);
  EXPECT_TRUE(Lit().empty());
}

TEST_F(HoverTest, AHiddenButtonsAreaPassesClicksToTheBackground) {
  // Without a move first, the stop button is not lit: the click goes to the
  // skin, which has no click action, so the music is not stopped.
  Click(550, 700);
  EXPECT_EQ(form_->AutoAdvance, 1);
  MoveTo(550, 700);
  Click(550, 700);
  EXPECT_EQ(form_->AutoAdvance, 0);
}

TEST_F(HoverTest, RabbitHasNoMoveHandlerOfItsOwn) {
  MoveTo(20, 650);
  ASSERT_EQ(Lit(), std::vector<std::string>{"Image9"});
  MoveTo(30, 660);  // over the lit rabbit: nothing hides it
  EXPECT_EQ(Lit(), std::vector<std::string>{"Image9"});
  EXPECT_FALSE(form_->Image9.OnMouseMove);
}

}  // namespace
}  // namespace fw::test
