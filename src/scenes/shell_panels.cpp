/*
 * Builds a hidden full-screen page in drawing order: backdrop, shade, then the bar with back
 * button and title. The theme must be set in the context, since its lists take in the backdrop and
 * the button's image.
 */
#include "scenes/shell_panels.h"

#include "platform/ui/ui.h"
#include "scenes/ui_kit.h"
#include "shell/mainmenu.h"
#include "state/color_setup.h"

using namespace UiKit;

namespace ShellPanels {

GameObject* MakePage(const Context& ctx, const std::string& name, const std::string& title) {
  Mainmenu* m = ctx.menu;
  GameObject* page = Node(ctx.root, name);
  // The theme's backdrop, a little darker, so the page's cards stand out.
  Image* bg = AddImage(page, OptionalSprite("themes/bg_0"), Palette::White, Color::Hex(0x2d3561), true);
  // Lets the backdrop stretch to fill a page of any shape.
  bg->preserveAspect = false;
  ctx.theme->bgs.push_back(bg);
  // Created before the bar, so it darkens the backdrop alone.
  AddImage(Node(page, "Shade"), SpritePtr{}, Color(0.05f, 0.06f, 0.12f, 0.35f), Color(0.05f, 0.06f, 0.12f, 0.35f));
  GameObject* bar = Place(GameObject::Create("TopBar", page), Anchor::Top, {1080, kTopBarHeight});
  AddImage(bar, SpritePtr{}, Palette::Bar, Palette::Bar);
  Button* back = MakeButton(&bar->transform(), "OnClick_BackBtn", Anchor::Left, {120, 120}, {24, 0},
                            IconStyle("back"));
  ctx.theme->buttons_bg.push_back(ButtonImage(back));
  MakeText(&bar->transform(), "Title", title, Anchor::Center, {640, 100}, {}, Light(58));
  Ref<Mainmenu> menu(m);
  auto leave = [menu] {
    // The pages are closed before the menu's own back step runs.
    if (Mainmenu* mm = menu.get()) {
      mm->CloseAllMenus();
      mm->OnClick_BackBtn();
    }
  };
  BindClick(back, leave, m);
  CloseOnBack(page, leave, m);
  page->SetActive(false);
  return page;
}

}  // namespace ShellPanels
