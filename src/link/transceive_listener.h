#pragma once
// Applies the radio's announcements to the panel whenever no reply handler has the line.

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

  Services& services_;
  CivLink& civ_;
  TransceiveDecoder decoder_;
};

}  // namespace orvex
