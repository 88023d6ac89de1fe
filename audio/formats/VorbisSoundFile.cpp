/*
 * Ties an Ogg Vorbis file to its decoding reader and passes that reader to a writer's Vorbis
 * entry.
 */
#include "audio/formats/VorbisSoundFile.h"

#include "audio/formats/VorbisReader.h"

VorbisSoundFile::VorbisSoundFile(std::u16string_view path)
    : SoundFile(kFormatVorbis, path, std::make_unique<VorbisReader>(path)) {}

bool VorbisSoundFile::connect_to(SoundFileTarget& writer) { return writer.accept_vorbis(get_reader()); }
