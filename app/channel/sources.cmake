set(channel_SOURCES
    ChannelValue.cpp ChannelValue.h
    MethodResult.h
    MethodReply.cpp MethodReply.h
    EventSink.cpp EventSink.h
    EventStream.cpp EventStream.h
    ChannelMessenger.cpp ChannelMessenger.h
    NativeChannel.cpp NativeChannel.h
)
