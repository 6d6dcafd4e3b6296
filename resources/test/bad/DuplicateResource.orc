1 RCDATA "../Blob.bin"
1 RCDATA "../Blob.bin"
