# Checks the core library's dynamic symbols: each exported name belongs to the
# interface, the interface is all there, and the host's functions are left
# for a host to define.
find_program(NM nm REQUIRED)
find_program(CXXFILT c++filt REQUIRED)

function(dynamic_symbols out)
  execute_process(COMMAND ${NM} -D ${ARGN} ${LIBRARY}
                  COMMAND ${CXXFILT}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^ *([0-9a-f]+ )?[A-Za-z] " "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

dynamic_symbols(defined --defined-only)
dynamic_symbols(undefined --undefined-only)

set(interface_pattern "^((Neighborhood|NeighborhoodUtilityMethods|NeighborhoodWalker|NeighborhoodProcessor|LinearTraversalNeighborhoodProcessor)::|(typeinfo|typeinfo name|vtable) for (NeighborhoodProcessor|LinearTraversalNeighborhoodProcessor|ko::MsgIdException)|ko::MsgIdException|void koErrMsgId<images::neighborhood::|libzvneighborhood_(version|build_date)$)")

set(failures "")
foreach(name IN LISTS defined)
  if(NOT name MATCHES "${interface_pattern}")
    list(APPEND failures "exported but not part of the interface: ${name}")
  endif()
endforeach()

set(required
  "Neighborhood::addNeighbor(" "Neighborhood::getNumNeighbors() const" "Neighborhood::getNumDims() const"
  "Neighborhood::reflect()" "Neighborhood::getMinSubscriptOffsets()" "Neighborhood::getMaxSubscriptOffsets()"
  "Neighborhood::getNeighbors() const"
  "Neighborhood::findLeadingNeighbors()" "Neighborhood::findTrailingNeighbors()"
  "Neighborhood::findNeighborAtOrigin()" "Neighborhood::removeLeadingNeighbors()"
  "Neighborhood::removeTrailingNeighbors()" "Neighborhood::removeNeighborAtOrigin()"
  "Neighborhood::deleteNeighbors("
  "Neighborhood::defaultConnectivityNeighborhood(" "Neighborhood::createNeighborhoodFromDomainArray("
  "Neighborhood::createNeighborhoodFromDomainArrayOrScalar("
  "NeighborhoodUtilityMethods::ind_to_sub(unsigned long const&, unsigned long const&, unsigned long const*, unsigned long*)"
  "NeighborhoodUtilityMethods::ind_to_sub(unsigned long const&, unsigned long const&, unsigned long const*, long*)"
  "NeighborhoodUtilityMethods::sub_to_ind(" "NeighborhoodUtilityMethods::sub_to_ind_signed("
  "NeighborhoodUtilityMethods::sub_to_relative_ind(" "NeighborhoodUtilityMethods::is_neighborhood_center("
  "NeighborhoodUtilityMethods::checkDomain("
  "NeighborhoodWalker::NeighborhoodWalker(Neighborhood const&" "NeighborhoodWalker::NeighborhoodWalker(NeighborhoodWalker const&)"
  "NeighborhoodWalker::~NeighborhoodWalker()" "NeighborhoodWalker::setLocation(" "NeighborhoodWalker::initForwardPixelScan()"
  "NeighborhoodWalker::incrementLocation()" "NeighborhoodWalker::getNextInboundsNeighbor("
  "NeighborhoodWalker::getPixelOffset()" "NeighborhoodWalker::getCenterCoords()"
  "NeighborhoodProcessor::NeighborhoodProcessor(Neighborhood" "NeighborhoodProcessor::NeighborhoodProcessor(NeighborhoodProcessor const&)"
  "NeighborhoodProcessor::operator=(NeighborhoodProcessor const&)" "NeighborhoodProcessor::~NeighborhoodProcessor()"
  "NeighborhoodProcessor::setPixel(" "NeighborhoodProcessor::nextPixel()"
  "LinearTraversalNeighborhoodProcessor::LinearTraversalNeighborhoodProcessor(Neighborhood"
  "LinearTraversalNeighborhoodProcessor::LinearTraversalNeighborhoodProcessor(LinearTraversalNeighborhoodProcessor const&)"
  "LinearTraversalNeighborhoodProcessor::~LinearTraversalNeighborhoodProcessor()"
  "LinearTraversalNeighborhoodProcessor::nextPixel()"
  "void koErrMsgId<images::neighborhood::DimMismatch>" "void koErrMsgId<images::neighborhood::unsupportedDataType>"
  "void koErrMsgId<images::neighborhood::domainMustBeRealDoubleArray>"
  "void koErrMsgId<images::neighborhood::domainMustBeNonsparse>"
  "void koErrMsgId<images::neighborhood::invalidScalarDomain>" "void koErrMsgId<images::neighborhood::invalidDomain>"
  "libzvneighborhood_version" "libzvneighborhood_build_date")

foreach(prefix IN LISTS required)
  set(found FALSE)
  foreach(name IN LISTS defined)
    string(FIND "${name}" "${prefix}" at)
    if(at EQUAL 0)
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    list(APPEND failures "interface name not exported: ${prefix}")
  endif()
endforeach()

# The host supplies these; the library must not define them.
foreach(host_function koGetNumberOfElements koGetScalar koGetElementClass koGetRealElements
        koGetLogicals koHasImaginaryPart koIsSparseStorage koGetDimensionCount
        koGetDimensionSizes koMalloc koFree koMallocEx koFreeEx "ko::raiseError(ko::MsgIdException const&)")
  list(FIND undefined "${host_function}" at)
  if(at EQUAL -1)
    list(APPEND failures "host function not left undefined: ${host_function}")
  endif()
  list(FIND defined "${host_function}" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "host function defined by the library: ${host_function}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " report "${failures}")
  message(FATAL_ERROR "Dynamic symbols of ${LIBRARY}:\n  ${report}")
endif()
list(LENGTH defined count)
message(STATUS "${count} exported symbols, all of the interface")
