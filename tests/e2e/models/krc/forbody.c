int main()
{
  int i=0; int x=0;
  for (i=0; i<1; i=i+1) {
    x=5;
    x=x+0;
  }
}
