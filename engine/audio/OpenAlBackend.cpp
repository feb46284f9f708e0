/*
 * Plays clips through OpenAL, on the default device or on a loopback device whose output is
 * fetched with render(). A voice number is an index into `sources_`, where 0 marks a free place,
 * and voices playing the same clip share one buffer from `buffers_`. OpenAL calls act on the
 * current context, so methods make their own context current before they touch sources, buffers or
 * the listener. Buffers stay until the backend is destroyed.
 */
#include "engine/audio/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
// OpenAL Soft's loopback devices (deterministic tests); the browser's OpenAL has none.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define TIDEMAW_AL_LOOPBACK 1
#else
#define TIDEMAW_AL_LOOPBACK 0
#endif

#include "engine/core/Log.h"

namespace eng {

namespace {

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

// AudioClip::fromSamples accepts one or two channels, so two formats are enough.
ALenum formatOf(const AudioClip& c) { return c.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// Parameters are pushed every frame they change: a failing call is logged once a run, not each time.
void checkAl(const char* what) {
  static bool reported = false;
  // Reading the error also clears it, so this has to run even after the one report has been made.
  const ALenum e = alGetError();
  if (e != AL_NO_ERROR && !reported) {
    reported = true;
    log::warn(std::string("audio: OpenAL error in ") + what + ": " + (alGetString(e) ? alGetString(e) : "?"));
  }
}

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(std::string& error) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    error = "no sound device opens";
    return nullptr;
  }
  std::unique_ptr<OpenAlBackend> b(new OpenAlBackend());
  // start() takes over the device and closes it on failure. The half-made backend then has no
  // context, so its destructor does nothing.
  if (!b->start(device, nullptr, error)) return nullptr;
  return b;
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::openLoopback(int sampleRate, std::string& error) {
#if !TIDEMAW_AL_LOOPBACK
  error = "OpenAL has no loopback devices";
  return nullptr;
#else
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "OpenAL has no loopback devices";
    return nullptr;
  }
  // Extension functions are looked up at run time, so the program still starts with an OpenAL
  // library that lacks them.
  auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  ALCdevice* device = openLoop ? openLoop(nullptr) : nullptr;
  if (!device) {
    error = "cannot open an OpenAL loopback device";
    return nullptr;
  }
  std::unique_ptr<OpenAlBackend> b(new OpenAlBackend());
  b->render_ = alcGetProcAddress(device, "alcRenderSamplesSOFT");
  // Pairs of key and value ended by a 0: stereo float output at the requested rate.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,            sampleRate,      0};
  if (!b->render_) {
    // start() has not taken the device over yet, so it must be closed here.
    alcCloseDevice(device);
    error = "OpenAL loopback device cannot render";
    return nullptr;
  }
  if (!b->start(device, attributes, error)) return nullptr;
  return b;
#endif
}

bool OpenAlBackend::start(void* device, const int* attributes, std::string& error) {
  device_ = device;
  context_ = alcCreateContext(dev(device_), attributes);
  if (!context_ || !alcMakeContextCurrent(ctx(context_))) {
    error = "cannot make an OpenAL context";
    if (context_) alcDestroyContext(ctx(context_));
    alcCloseDevice(dev(device_));
    // Both handles are gone; a null context tells the destructor there is nothing left to free.
    context_ = device_ = nullptr;
    return false;
  }
  const ALCchar* n = alcGetString(dev(device_), ALC_DEVICE_SPECIFIER);
  deviceName_ = n ? n : "";
  // Drops any error left from the setup, so that a later check does not blame the wrong call.
  alGetError();
  return true;
}

OpenAlBackend::~OpenAlBackend() {
  if (!context_) return;
  // Another backend may have become current meanwhile: free ours in our own context.
  ALCcontext* previous = alcGetCurrentContext();
  makeCurrent();
  // Sources go before buffers, because OpenAL refuses to delete a buffer still attached to a
  // source.
  for (unsigned s : sources_) {
    if (s) alDeleteSources(1, &s);
  }
  for (const Buffer& b : buffers_) alDeleteBuffers(1, &b.id);
  // A context must not be current when it is destroyed. If another one was current before, it is
  // put back; otherwise none is.
  alcMakeContextCurrent(previous != ctx(context_) ? previous : nullptr);
  alcDestroyContext(ctx(context_));
  alcCloseDevice(dev(device_));
}

void OpenAlBackend::makeCurrent() const {
  // Switches only when needed, as this runs before nearly every operation.
  if (alcGetCurrentContext() != ctx(context_)) alcMakeContextCurrent(ctx(context_));
}

// Gives 0 for a number out of range or a destroyed voice; OpenAL does not use 0 as a source name,
// so callers can test for it.
unsigned OpenAlBackend::source(int voice) const {
  return voice >= 0 && std::size_t(voice) < sources_.size() ? sources_[std::size_t(voice)] : 0;
}

int OpenAlBackend::createVoice() {
  makeCurrent();
  ALuint s = 0;
  // Clears older errors, so the check below judges alGenSources alone.
  alGetError();
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR || s == 0) return -1;
  // A position of zero relative to the listener puts the source right at the listener, so distance
  // does not change its loudness.
  alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s, AL_POSITION, 0, 0, 0);
  checkAl("createVoice");
  // Fills the first free place before growing the list: with sources 7, 0, 9 the new voice is
  // number 1.
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (sources_[i] == 0) {
      sources_[i] = s;
      return int(i);
    }
  }
  sources_.push_back(s);
  return int(sources_.size() - 1);
}

void OpenAlBackend::destroyVoice(int voice) {
  ALuint s = source(voice);
  if (!s) return;
  makeCurrent();
  alSourceStop(s);
  alDeleteSources(1, &s);
  // The place is emptied, not erased, since erasing would shift the numbers of the voices after
  // it.
  sources_[std::size_t(voice)] = 0;
  checkAl("destroyVoice");
}

// Finds the clip's buffer or makes one on first use. Clips are compared by pointer, so two clips
// with equal samples get a buffer each. Returns 0 when OpenAL cannot make or fill the buffer;
// nothing is stored then, and the next play tries again.
unsigned OpenAlBackend::bufferFor(const std::shared_ptr<const AudioClip>& clip) {
  for (const Buffer& b : buffers_) {
    if (b.clip == clip) return b.id;
  }
  ALuint id = 0;
  alGetError();
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  // OpenAL wants the size in bytes: 44100 stereo frames are 88200 samples, or 176400 bytes.
  alBufferData(id, formatOf(*clip), clip->samples().data(), ALsizei(clip->samples().size() * sizeof(int16_t)),
               clip->sampleRate());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    log::warn("audio: OpenAL refused the samples of clip \"" + clip->name() + "\"");
    return 0;
  }
  buffers_.push_back({clip, id});
  return id;
}

void OpenAlBackend::play(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
  ALuint s = source(voice);
  if (!s || !clip) return;
  makeCurrent();
  const ALuint buffer = bufferFor(clip);
  if (!buffer) return;
  // OpenAL does not allow a new buffer on a source that is playing or paused, so it is stopped
  // first.
  alSourceStop(s);
  alSourcei(s, AL_BUFFER, ALint(buffer));
  // Set before the start, so that the first samples already have the right gain and pitch.
  setParams(voice, params);
  alSourcePlay(s);
  checkAl("play");
}

void OpenAlBackend::stop(int voice) {
  if (ALuint s = source(voice)) {
    makeCurrent();
    alSourceStop(s);
    // Moves the source back to the beginning and to its initial state.
    alSourceRewind(s);
    checkAl("stop");
  }
}

void OpenAlBackend::setParams(int voice, const VoiceParams& params) {
  if (ALuint s = source(voice)) {
    makeCurrent();
    alSourcef(s, AL_GAIN, params.gain);
    alSourcef(s, AL_PITCH, params.pitch);
    alSourcei(s, AL_LOOPING, params.loop ? AL_TRUE : AL_FALSE);
    checkAl("setParams");
  }
}

bool OpenAlBackend::isPlaying(int voice) const {
  ALuint s = source(voice);
  if (!s) return false;
  makeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

double OpenAlBackend::position(int voice) const {
  ALuint s = source(voice);
  // isPlaying() has already made the context current for the query below.
  if (!s || !isPlaying(voice)) return 0;
  ALfloat seconds = 0;
  alGetSourcef(s, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void OpenAlBackend::setListenerGain(float gain) {
  makeCurrent();
  // Listener gain belongs to the context, so it scales all of this backend's voices and no other
  // backend's.
  alListenerf(AL_GAIN, gain);
  checkAl("setListenerGain");
}

bool OpenAlBackend::render(float* out, int frames) {
  // `render_` is set only by openLoopback(), so a backend on a real device returns false. Output
  // is stereo, so `out` needs room for two floats a frame: 512 frames fill 1024.
  if (!render_ || frames <= 0) return false;
#if TIDEMAW_AL_LOOPBACK
  makeCurrent();
  reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_)(dev(device_), out, frames);
  return true;
#else
  return false;
#endif
}

}  // namespace eng
