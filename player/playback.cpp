// Audio start-up and the one sequence that starts a module and titles it.
#include "app/form.h"

namespace fw::app {

void TForm1::StartAudio() {
  if (env_.audioVersion() != kBassVersion) {
    env_.fatalMessage("BASS ver error");
    return;
  }
  if (BASS_Init(1, 44100, 0, nullptr, nullptr) == 0) {
    window.ShowMessage("Init Error");
  } else {
    audioReady_ = true;
  }
  // With no music there is nothing to start; the title line keeps its text.
  if (Music.PlaylistCount == 0) return;
  // Nothing plays yet, so nothing is stopped first.
  const content::TMusicItem& first = Music.Playlist[Music.CurrentTrack];
  LoadAndPlay(first.Path, first.Category);
}

void TForm1::PlayModule(const std::string& path, const std::string& category) {
  // A module asked for (a list press, Previous, Next) begins a new round of tries.
  failedLoads_ = 0;
  BASS_ChannelStop(MusicHandle);
  LoadAndPlay(path, category);
}

void TForm1::LoadAndPlay(const std::string& path, const std::string& category) {
  musicPath_ = path;
  musicCategory_ = category;
  musicStamp_ = content::StampOf(path);
  musicReplaced_ = false;
  MusicHandle = BASS_MusicLoad(0, path.c_str(), 0, 0, kBassMusicFlags, 0);
  failedLoads_ = MusicHandle == 0 ? failedLoads_ + 1 : 0;
  BASS_ChannelPlay(MusicHandle, -1);
  audioStarted_ = true;
  const char* name = BASS_MusicGetName(MusicHandle);
  ShowTitle(category + " - " + (name ? name : ""));
}

void TForm1::PlayTrack(std::int32_t index) {
  const content::TMusicItem& item = Music.Playlist[index];
  PlayModule(item.Path, item.Category);
}

void TForm1::ShowTitle(const std::string& text) {
  Label3.SetText(text);
  Label3.SetAutoSize(true);
  Label3.SetLeft(512 - Label3.Width() / 2);
}

}  // namespace fw::app
