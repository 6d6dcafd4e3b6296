// The peer of the recorder's start-up benchmark: an SDL window of the panel's size, painted once,
// open until it is asked to close.
#include <SDL.h>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("hello", 614, 310, 691, 459, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x21, 0x2B, 0x32));
  SDL_ShowWindow(window);
  SDL_UpdateWindowSurface(window);
  for (bool running = true; running;) {
    SDL_Event event;
    if (!SDL_WaitEvent(&event)) break;
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
      running = false;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
