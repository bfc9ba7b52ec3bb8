// Input: events into the key table, shift_state, ascii and scan_code; the
// quit requests; mouse clamping; the key and joystick built-ins and their
// errors; the input script format and its round trip through the recorder.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/core.h"
#include "input/input.h"
#include "video/video.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {


void prepara() {
  memoria_de_prueba();
  opt = Options{};
  opt.headless = true;
  opt.diagnostics = true;
  vga_an = 320, vga_al = 200;
  guion.clear();
  guion_sig = 0;
  inicializacion();
  kbdInit();
  alt_x = 0;
}


PlatEvento abajo(int scan) { return {EV_TECLA, scan, 1, ascii_de_scan(scan)}; }
PlatEvento arriba(int scan) { return {EV_TECLA, scan, 0, 0}; }

TEST(Keyboard, PressAndReleaseWithinOneFrame) {
  prepara();
  aplica_evento(abajo(30));
  aplica_evento(arriba(30));
  EXPECT_EQ(llama(bi_key, {30}), 0);
  EXPECT_EQ(mem[glob::scan_code], 30);
  EXPECT_EQ(mem[glob::ascii], 'a');
  frame_start();  // the next frame forgets the last key
  EXPECT_EQ(mem[glob::scan_code], 0);
  EXPECT_EQ(mem[glob::ascii], 0);
}

TEST(Keyboard, AsciiFromTypedText) {
  prepara();
  aplica_evento(abajo(30));
  aplica_evento({EV_TEXTO, 'A', 0, 0});
  EXPECT_EQ(mem[glob::ascii], 'A');
  aplica_evento({EV_TECLA, 0, 1, 0x2F});  // a key with no scan code and no character
  aplica_evento({EV_TEXTO, 0xE9, 0, 0});  // typing an accented letter
  EXPECT_EQ(mem[glob::ascii], 0x2F);
  EXPECT_EQ(mem[glob::scan_code], 0);
}

TEST(Keyboard, ShiftStateAcrossReleases) {
  prepara();
  const int32_t &ss = mem[glob::shift_state];
  aplica_evento(abajo(42));
  EXPECT_EQ(ss, 2);
  aplica_evento(abajo(82));  // Insert
  EXPECT_EQ(ss, 2 | 0x80);
  aplica_evento(abajo(30));
  aplica_evento(arriba(30));  // rebuilt from the held keys: Shift stays, Insert goes
  EXPECT_EQ(ss, 2);
  aplica_evento(abajo(54));
  aplica_evento(abajo(29));
  aplica_evento(abajo(56));
  EXPECT_EQ(ss, 1 | 2 | 4 | 8);
  for (int k : {42, 54, 29, 56}) aplica_evento(arriba(k));
  EXPECT_EQ(ss, 0);
  aplica_evento(abajo(58));  // Caps Lock on, and it stays on when released
  aplica_evento(abajo(58));  // a repeat of the held key does not toggle it
  aplica_evento(arriba(58));
  EXPECT_EQ(ss, 0x40);
  aplica_evento(abajo(58));
  aplica_evento(arriba(58));
  EXPECT_EQ(ss, 0);
}

TEST(Keyboard, QuitRequests) {
  struct Caso {
    const char *que;
    std::vector<PlatEvento> evs;
    int32_t alt_x;
  } casos[] = {
      {"Alt+X", {abajo(56), abajo(45)}, 1},
      {"X then Alt", {abajo(45), abajo(56)}, 0},  // the last key is Alt, not X
      {"X alone", {abajo(45)}, 0},
      {"Alt alone", {abajo(56), abajo(30)}, 0},
      {"window closed", {{EV_CERRAR, 0, 0, 0}}, 1},
  };
  for (const Caso &c : casos) {
    prepara();
    for (const PlatEvento &ev : c.evs) aplica_evento(ev);
    EXPECT_EQ(alt_x, c.alt_x) << c.que;
  }
  prepara();
  aplica_evento(abajo(29));
  aplica_evento(abajo(1));
  EXPECT_TRUE(kbdFLAGS[1] && kbdFLAGS[29]);  // what the frame loop checks for Control+Escape
}

TEST(Keyboard, KeyOutsideTheTableIsError101) {
  prepara();
  nomitidos = 1;
  omitidos[0] = 101;
  for (int32_t k : {0, 128, -1}) EXPECT_EQ(llama(bi_key, {k}), 0);
  nomitidos = 0;
  EXPECT_EXIT(llama(bi_key, {128}), testing::ExitedWithCode(26), "error 101");
}

TEST(Mouse, ClampedToTheScreen) {
  struct Caso {
    int x, y, ex, ey;
  } casos[] = {{-5, 500, 0, 199}, {400, -1, 319, 0}, {10, 20, 10, 20}, {319, 199, 319, 199}};
  prepara();
  for (const Caso &c : casos) {
    aplica_evento({EV_RATON, c.x, c.y, 0});
    readmouse();
    EXPECT_EQ(mem[glob::mouse + mouse_f::x], c.ex);
    EXPECT_EQ(mem[glob::mouse + mouse_f::y], c.ey);
    EXPECT_EQ(_mouse_x, c.ex);
    EXPECT_EQ(_mouse_y, c.ey);
  }
  aplica_evento({EV_BOTON, 3, 1, 0});
  aplica_evento({EV_BOTON, 1, 1, 0});
  aplica_evento({EV_BOTON, 1, 0, 0});
  EXPECT_EQ(mem[glob::mouse + mouse_f::left], 0);
  EXPECT_EQ(mem[glob::mouse + mouse_f::right], 1);
}

TEST(Joystick, PositionsButtonsAndErrors) {
  prepara();
  EXPECT_EQ(mem[glob::joy_status], 0);  // none found
  aplica_evento({EV_JOY_EJE, 0, 32767, 0});
  EXPECT_EQ(llama(bi_get_joy_position, {0}), 0);
  // A script that moves a joystick gives the game one.
  char err[64];
  ASSERT_TRUE(lee_guion("1 joy-axis 0 0\n", guion, err, sizeof err));
  kbdInit();
  EXPECT_EQ(mem[glob::joy_status], 1);
  struct Caso {
    int eje, valor, esperado;
  } casos[] = {{0, 32767, 327}, {1, -32768, -327}, {2, 199, 1}, {3, -199, -1}};
  for (const Caso &c : casos) {
    aplica_evento({EV_JOY_EJE, c.eje, c.valor, 0});
    EXPECT_EQ(llama(bi_get_joy_position, {c.eje}), c.esperado) << c.eje;
  }
  aplica_evento({EV_JOY_BOTON, 3, 1, 0});
  EXPECT_EQ(llama(bi_get_joy_button, {3}), 1);
  EXPECT_EQ(llama(bi_get_joy_button, {4}), 0);
  EXPECT_EQ(llama(bi_get_joy_button, {-1}), 0);
  mem[glob::joy_status] = 0;  // the game turned it off
  EXPECT_EQ(llama(bi_get_joy_button, {3}), 0);
  EXPECT_EQ(llama(bi_get_joy_position, {0}), 0);
  nomitidos = 1;
  omitidos[0] = 134;
  EXPECT_EQ(llama(bi_get_joy_position, {4}), 0);
  nomitidos = 0;
  EXPECT_EXIT(llama(bi_get_joy_position, {4}), testing::ExitedWithCode(26), "error 134");
}

TEST(Script, ParsesEveryEventAndRejectsBadLines) {
  std::vector<EventoGuion> g;
  char err[128];
  ASSERT_TRUE(lee_guion("# comment\n\n1 down 30\n1 down 28 10   # with its code\n2 up 30\n2 text A\n"
                        "2 text 233\n3 mouse -4 500\n3 button 2 down\n4 joy-button 5 up\n"
                        "4 joy-axis 1 -32768\n9 quit\n",
                        g, err, sizeof err))
      << err;
  ASSERT_EQ(g.size(), 10u);
  EXPECT_EQ(g[0].ev.c, 'a');  // a key's own character unless the line gives one
  EXPECT_EQ(g[1].ev.c, 10);
  EXPECT_EQ(g[3].ev.a, 'A');
  EXPECT_EQ(g[4].ev.a, 233);
  EXPECT_EQ(g[5].ev.a, -4);
  EXPECT_EQ(g[5].ev.b, 500);
  EXPECT_EQ(g[9].frame, 9);
  EXPECT_EQ(g[9].ev.tipo, EV_CERRAR);
  struct Malo {
    const char *texto, *linea;
  } malos[] = {
      {"0 down 30\n", "line 1"},        {"1 down 128\n", "line 1"},   {"1 jump\n", "line 1"},
      {"2 down 1\n1 up 1\n", "line 2"}, {"1 button 4 down\n", "line 1"}, {"1 mouse 3\n", "line 1"},
      {"x down 3\n", "line 1"},         {"1 joy-axis 9 0\n", "line 1"}, {"1 quit now\n", "line 1"},
  };
  for (const Malo &m : malos) {
    EXPECT_FALSE(lee_guion(m.texto, g, err, sizeof err)) << m.texto;
    EXPECT_EQ(std::strncmp(err, m.linea, std::strlen(m.linea)), 0) << err;
  }
}

TEST(Script, RecordedEventsReadBackUnchanged) {
  const std::vector<PlatEvento> evs = {
      {EV_TECLA, 30, 1, 'a'}, {EV_TEXTO, 'A', 0, 0},    {EV_TECLA, 0, 1, 0x2F}, {EV_TECLA, 30, 0, 0},
      {EV_RATON, -3, 900, 0}, {EV_BOTON, 1, 1, 0},      {EV_JOY_BOTON, 7, 0, 0}, {EV_JOY_EJE, 2, -32768, 0},
      {EV_TEXTO, ' ', 0, 0},  {EV_JOY_CONECTA, 0, 0, 0}, {EV_JOY_CONECTA, 1, 0, 0}, {EV_CERRAR, 0, 0, 0},
  };
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  for (size_t i = 0; i < evs.size(); i++) escribe_evento(f, static_cast<long>(1 + i / 3), evs[i]);
  std::string texto(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  ASSERT_EQ(std::fread(texto.data(), 1, texto.size(), f), texto.size());
  std::fclose(f);
  std::vector<EventoGuion> g;
  char err[128];
  ASSERT_TRUE(lee_guion(texto.c_str(), g, err, sizeof err)) << err << "\n" << texto;
  ASSERT_EQ(g.size(), evs.size());
  for (size_t i = 0; i < evs.size(); i++) {
    EXPECT_EQ(g[i].frame, static_cast<long>(1 + i / 3));
    EXPECT_EQ(g[i].ev.tipo, evs[i].tipo) << i;
    EXPECT_EQ(g[i].ev.a, evs[i].a) << i;
    if (evs[i].tipo != EV_TEXTO && evs[i].tipo != EV_CERRAR && evs[i].tipo != EV_JOY_CONECTA) {
      EXPECT_EQ(g[i].ev.b, evs[i].b) << i;
    }
    if (evs[i].tipo == EV_TECLA && evs[i].b) {
      EXPECT_EQ(g[i].ev.c, evs[i].c) << i;
    }
  }
}

TEST(Script, EventsApplyAtTheStartOfTheirFrame) {
  prepara();
  char err[64];
  ASSERT_TRUE(lee_guion("2 down 57\n3 up 57\n", guion, err, sizeof err));
  guion_sig = 0;
  frames_run = 0;  // frame 1
  tecla();
  EXPECT_EQ(kbdFLAGS[57], 0);
  frames_run = 1;  // frame 2
  tecla();
  EXPECT_EQ(kbdFLAGS[57], 1);
  tecla();  // polled again in the same frame: nothing applied twice
  frames_run = 2;
  tecla();
  EXPECT_EQ(kbdFLAGS[57], 0);
  EXPECT_EQ(guion_sig, 2u);
}

// The window backend under SDL's dummy driver: SDL events pushed into its
// queue come out as the game's events, and the recorder writes them.
TEST(Window, SdlEventsBecomeGameEventsAndAreRecorded) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  prepara();
  plat_ventana = PlatVentana{};
  plat_ventana.escala = 2;
  plat_ventana.aspecto = true;  // 320x200 shown as 640x480
  plat_inicia(false);
  ASSERT_TRUE(plat_abre_pantalla(320, 200));
  auto tecla_sdl = [](Uint32 tipo, SDL_Keycode k, SDL_Scancode sc) {
    SDL_Event ev{};
    ev.type = tipo;
    ev.key.keysym.sym = k;
    ev.key.keysym.scancode = sc;
    SDL_PushEvent(&ev);
  };
  tecla_sdl(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  std::strcpy(t.text.text, "A");
  SDL_PushEvent(&t);
  tecla_sdl(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
  tecla_sdl(SDL_KEYDOWN, SDLK_F12, SDL_SCANCODE_F12);
  tecla_sdl(SDL_KEYDOWN, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER);
  tecla_sdl(SDL_KEYDOWN, SDLK_PAUSE, SDL_SCANCODE_PAUSE);  // no scan code
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 101;
  m.motion.y = 241;
  SDL_PushEvent(&m);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&b);
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);

  grabacion = std::tmpfile();
  ASSERT_NE(grabacion, nullptr);
  frames_run = 6;
  tecla();
  EXPECT_EQ(mem[glob::mouse + mouse_f::x], 50);   // 101 / 2
  EXPECT_EQ(mem[glob::mouse + mouse_f::y], 100);  // 241 * 200 / 480
  EXPECT_EQ(mem[glob::mouse + mouse_f::right], 1);
  EXPECT_EQ(kbdFLAGS[88], 1);
  EXPECT_EQ(kbdFLAGS[28], 1);
  EXPECT_EQ(alt_x, 1);
  std::string texto(static_cast<size_t>(std::ftell(grabacion)), '\0');
  std::rewind(grabacion);
  ASSERT_EQ(std::fread(texto.data(), 1, texto.size(), grabacion), texto.size());
  std::fclose(grabacion);
  grabacion = nullptr;
  char pausa[32];
  std::snprintf(pausa, sizeof pausa, "7 down 0 %d\n", SDL_SCANCODE_PAUSE & 0xFF);
  // Keys without a character below 128 read as a hand-written script's
  // would: the usual code of their scan code; unmapped keys, their position.
  EXPECT_EQ(texto, std::string("7 down 30 97\n7 text 65\n7 up 30\n7 down 88 88\n7 down 28 13\n") + pausa +
                       "7 mouse 50 100\n7 button 3 down\n7 quit\n");
  plat_cierra();
}

TEST(Window, HeldKeysRepeatAtThePlayersOwnPace) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  prepara();
  plat_ventana = PlatVentana{};
  plat_inicia(false);
  ASSERT_TRUE(plat_abre_pantalla(320, 200));
  auto empuja = [](Uint32 tipo, int repeat, const char *texto) {
    SDL_Event ev{};
    ev.type = tipo;
    if (tipo == SDL_TEXTINPUT) {
      std::strcpy(ev.text.text, texto);
    } else {
      ev.key.keysym.sym = SDLK_b;
      ev.key.keysym.scancode = SDL_SCANCODE_B;
      ev.key.repeat = static_cast<Uint8>(repeat);
    }
    SDL_PushEvent(&ev);
  };
  size_t visto = 0;
  auto nuevas = [&visto] {  // lines recorded since the last call
    const long fin = std::ftell(grabacion);
    std::string texto(static_cast<size_t>(fin), '\0');
    std::rewind(grabacion);
    EXPECT_EQ(std::fread(texto.data(), 1, texto.size(), grabacion), texto.size());
    std::fseek(grabacion, fin, SEEK_SET);
    std::string r = texto.substr(visto);
    visto = texto.size();
    return r;
  };
  grabacion = std::tmpfile();
  ASSERT_NE(grabacion, nullptr);
  frames_run = 0;
  empuja(SDL_KEYDOWN, 0, nullptr);
  empuja(SDL_TEXTINPUT, 0, "b");
  empuja(SDL_KEYDOWN, 1, nullptr);  // the system's own repeat and its text are dropped
  empuja(SDL_TEXTINPUT, 0, "b");
  tecla();
  EXPECT_EQ(nuevas(), "1 down 48 98\n1 text 98\n");
  plat_espera(400);
  frames_run = 1;
  tecla();
  const std::string rep = nuevas(), una = "2 down 48 98\n2 text 98\n";
  const size_t n = rep.size() / una.size();
  EXPECT_GE(n, 1u) << rep;
  EXPECT_LE(n, 8u) << rep;
  std::string esperado;
  for (size_t i = 0; i < n; i++) esperado += una;
  EXPECT_EQ(rep, esperado);
  empuja(SDL_KEYUP, 0, nullptr);
  frames_run = 2;
  tecla();
  plat_espera(300);
  tecla();
  EXPECT_EQ(nuevas(), "3 up 48\n");  // no repeat after the release
  EXPECT_EQ(kbdFLAGS[48], 0);
  std::fclose(grabacion);
  grabacion = nullptr;
  plat_cierra();
}

// Controllers through SDL's virtual devices under the window backend: a
// standard game controller and a plain joystick with a hat, plugged in and
// out while the game runs. The recorded play replays to the same state.
TEST(Joystick, ControllersAndHatsThroughSdlAreMappedAndRecorded) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  prepara();
  plat_ventana = PlatVentana{};
  plat_inicia(false);
  ASSERT_TRUE(plat_abre_pantalla(320, 200));
  grabacion = std::tmpfile();
  ASSERT_NE(grabacion, nullptr);
  kbdInit();
  EXPECT_EQ(mem[glob::joy_status], 0);  // nothing plugged in yet
  frames_run = 0;
  tecla();

  // Plugged in during frame 2, at rest (triggers released).
  const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  ASSERT_GE(pad, 0) << SDL_GetError();
  SDL_Joystick *vp = SDL_JoystickOpen(pad);
  ASSERT_NE(vp, nullptr);
  SDL_JoystickSetVirtualAxis(vp, 4, -32768);
  SDL_JoystickSetVirtualAxis(vp, 5, -32768);
  frames_run = 1;
  tecla();
  EXPECT_EQ(mem[glob::joy_status], 1);
  // The virtual controller's layout is SDL's standard one: buttons a, b, x,
  // y, back, guide, start, stick clicks, shoulders, d-pad up, down, left,
  // right; axes left x, y, right x, y, triggers.
  SDL_JoystickSetVirtualButton(vp, 0, 1);   // A
  SDL_JoystickSetVirtualButton(vp, 6, 1);   // Start
  SDL_JoystickSetVirtualButton(vp, 10, 1);  // right shoulder
  SDL_JoystickSetVirtualButton(vp, 11, 1);  // d-pad up
  SDL_JoystickSetVirtualAxis(vp, 0, -20000);
  SDL_JoystickSetVirtualAxis(vp, 1, 9000);
  SDL_JoystickSetVirtualAxis(vp, 3, 12345);
  SDL_JoystickSetVirtualAxis(vp, 5, 32767);  // right trigger pulled
  frames_run = 2;
  tecla();
  struct Caso {
    int32_t (*f)();
    int n, esperado;
  } mando[] = {
      {bi_get_joy_button, 0, 1},   {bi_get_joy_button, 1, 0},      {bi_get_joy_button, 7, 1},
      {bi_get_joy_button, 5, 1},   {bi_get_joy_button, 12, 1},     {bi_get_joy_button, 11, 0},
      {bi_get_joy_position, 0, -200}, {bi_get_joy_position, 1, -327},  // d-pad up wins over the stick
      {bi_get_joy_position, 2, 0},    {bi_get_joy_position, 3, 123},
  };
  for (const Caso &c : mando)
    EXPECT_EQ(llama(c.f, {c.n}), c.esperado) << (c.f == bi_get_joy_button ? "button " : "axis ") << c.n;
  SDL_JoystickSetVirtualButton(vp, 11, 0);  // d-pad released: the stick's y again
  frames_run = 3;
  tecla();
  EXPECT_EQ(llama(bi_get_joy_position, {1}), 90);

  // Unplugged: nothing stays held and the game has no joystick.
  SDL_JoystickClose(vp);
  SDL_JoystickDetachVirtual(pad);
  frames_run = 4;
  tecla();
  EXPECT_EQ(mem[glob::joy_status], 0);
  EXPECT_EQ(llama(bi_get_joy_button, {0}), 0);

  // A plain joystick: buttons as numbered, hat 0 on axes 0 and 1.
  const int stick = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1);
  ASSERT_GE(stick, 0) << SDL_GetError();
  ASSERT_FALSE(SDL_IsGameController(stick));
  SDL_Joystick *vj = SDL_JoystickOpen(stick);
  ASSERT_NE(vj, nullptr);
  frames_run = 5;
  tecla();
  SDL_JoystickSetVirtualButton(vj, 2, 1);
  SDL_JoystickSetVirtualHat(vj, 0, SDL_HAT_LEFTDOWN);
  SDL_JoystickSetVirtualAxis(vj, 1, -5000);
  frames_run = 6;
  tecla();
  EXPECT_EQ(mem[glob::joy_status], 1);
  EXPECT_EQ(llama(bi_get_joy_button, {2}), 1);
  EXPECT_EQ(llama(bi_get_joy_position, {0}), -327);
  EXPECT_EQ(llama(bi_get_joy_position, {1}), 327);
  SDL_JoystickSetVirtualHat(vj, 0, SDL_HAT_CENTERED);
  frames_run = 7;
  tecla();
  EXPECT_EQ(llama(bi_get_joy_position, {0}), 0);
  EXPECT_EQ(llama(bi_get_joy_position, {1}), -50);

  uint8_t botones[JOY_BOTONES];
  int32_t ejes[JOY_EJES];
  std::memcpy(botones, joy_botones, sizeof botones);
  std::memcpy(ejes, joy_ejes, sizeof ejes);
  const int32_t estado = mem[glob::joy_status];
  std::string texto(static_cast<size_t>(std::ftell(grabacion)), '\0');
  std::rewind(grabacion);
  ASSERT_EQ(std::fread(texto.data(), 1, texto.size(), grabacion), texto.size());
  std::fclose(grabacion);
  grabacion = nullptr;
  SDL_JoystickClose(vj);
  SDL_JoystickDetachVirtual(stick);
  plat_cierra();
  for (const char *linea : {"2 joy-connect\n", "3 joy-button 0 down\n", "3 joy-button 7 down\n",
                            "3 joy-button 12 down\n", "3 joy-axis 1 -32768\n", "4 joy-axis 1 9000\n",
                            "5 joy-disconnect\n", "6 joy-connect\n", "7 joy-axis 0 -32768\n"})
    EXPECT_NE(texto.find(linea), std::string::npos) << linea << "in\n" << texto;

  // The same play from the script, headless.
  prepara();
  char err[128];
  ASSERT_TRUE(lee_guion(texto.c_str(), guion, err, sizeof err)) << err;
  kbdInit();
  for (frames_run = 0; frames_run < 8; frames_run++) tecla();
  EXPECT_EQ(std::memcmp(botones, joy_botones, sizeof botones), 0);
  for (int e = 0; e < JOY_EJES; e++) EXPECT_EQ(ejes[e], joy_ejes[e]) << "axis " << e << " after\n" << texto;
  EXPECT_EQ(mem[glob::joy_status], estado);
}

}  // namespace
