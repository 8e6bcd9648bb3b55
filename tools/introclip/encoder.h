#pragma once
// MPEG-4 video in an MP4 file, bit-exact: the same pictures give the same bytes on every run.
#include <cairo.h>

#include <memory>
#include <string>

class ClipEncoder {
 public:
  // Throws std::runtime_error when the file or the encoder cannot be set up.
  ClipEncoder(const std::string& path, int width, int height, int fps);
  ~ClipEncoder();
  // One frame from a cairo ARGB32 surface of the clip's size.
  void Add(cairo_surface_t* surface);
  // Flushes the encoder and writes the file's index.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
