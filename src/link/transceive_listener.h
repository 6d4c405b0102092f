#pragma once
// Applies the radio's announcements to the panel: those that arrive while no reply handler has
// the line, and those a reply handler read besides its reply.

#include <string_view>

#include "civ/transceive.h"
#include "core/services.h"
#include "link/civ_link.h"

namespace orvex {

class TransceiveListener {
 public:
  TransceiveListener(Services& services, CivLink& civ);
  ~TransceiveListener();
  TransceiveListener(const TransceiveListener&) = delete;
  TransceiveListener& operator=(const TransceiveListener&) = delete;

 private:
  bool readAnnouncements();
  // The announcements in `bytes`, onto the panel; true when there were any to show.
  bool apply(std::string_view bytes);

  Services& services_;
  CivLink& civ_;
  TransceiveDecoder decoder_;
  int opening_ = 0;  // the opening of the port whose bytes the decoder holds
};

}  // namespace orvex
